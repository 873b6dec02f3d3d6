/*
 * Fuzzes DecodeHeaderWords. It traps when a decoded value exceeds 255 bytes or holds CR, LF or NUL
 * that the input lacked, and platform::Exception counts as rejecting the input.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/encoded_words.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const std::string decoded = mail::DecodeHeaderWords(text);
    // A decoded header value is one line of at most 255 bytes.
    if (decoded.size() > 255) __builtin_trap();
    // The explicit length of 3 puts NUL into the character set; without it the set would end at
    // the embedded zero.
    if (decoded.find_first_of(std::string("\r\n\0", 3)) != std::string::npos &&
        text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos)
      __builtin_trap();
  } catch (const platform::Exception&) {
  }
  return 0;
}
