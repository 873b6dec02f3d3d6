// ParseAddress and SplitAddress over arbitrary header texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/address.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The result is discarded; the call runs only so that crashes inside it are caught.
  mail::Unquote(text);
  // Each parser has its own try, so a platform::Exception from one still lets the other run. Other
  // exception types escape to the fuzzer.
  try {
    mail::TmsMailAddress address;
    mail::ParseAddress(text, address);
  } catch (const platform::Exception&) {
  }
  try {
    std::string box, name;
    mail::SplitAddress(text, box, name);
  } catch (const platform::Exception&) {
  }
  return 0;
}
