/*
 * Fuzzes the Base64 decoder. Any input that decodes must survive an encode and decode round trip
 * unchanged. Appending a decode to a non-empty string must not crash, and platform::Exception
 * counts as rejecting the input.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/base64.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const std::string bytes = mail::Base64DecodeStr(text);
    // What decodes must come back unchanged through the encoder.
    const std::string again = mail::Base64DecodeStr(mail::Base64EncodeStr(bytes));
    if (again != bytes) __builtin_trap();
  } catch (const platform::Exception&) {
  }
  // The string starts non-empty, so the append path runs with existing contents.
  std::string out = "kept";
  try {
    mail::Base64DecodeAppend(out, text);
  } catch (const platform::Exception&) {
  }
  return 0;
}
