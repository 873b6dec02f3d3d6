/*
 * Feeds the whole input as one text line to the uudecode line decoder, the begin-line test and the
 * file-name reader.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/uuencode.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    mail::UUDecodeLine(text);
  } catch (const platform::Exception&) {
  }
  mail::IsUUBeginLine(text);
  mail::UUFileName(text);
  return 0;
}
