// Base64 (RFC 2045 alphabet, '=' padding) on single lines.
#pragma once

#include <string>
#include <string_view>

namespace mail {

// Any length; the encoder feeds 57 bytes per line (76 characters out).
std::string Base64EncodeStr(std::string_view bytes);
// One line of Base64 text to bytes, however long. A character outside the
// alphabet (space, CR and LF included) raises platform::EInOutError
// "Invalid Character". Each group of four gives three bytes less one per '='
// that ends it; a short last group gives what its bits hold (two characters
// one byte, three characters two bytes, one character nothing).
std::string Base64DecodeStr(std::string_view text);

// The same, appending to out: the form for loops over many lines, which then
// reuse one buffer instead of making a text per line. On "Invalid Character"
// out holds what was decoded before the bad group.
void Base64EncodeAppend(std::string& out, std::string_view bytes);
void Base64DecodeAppend(std::string& out, std::string_view text);

}  // namespace mail
