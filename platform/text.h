// Small text helpers shared by the subsystems. Text is kept as UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Cuts text to at most max_bytes bytes without splitting a UTF-8 sequence:
// the "short strings" of the mail model and the windows hold 255 at most.
std::string CutShortString(std::string_view text, size_t max_bytes = 255);

// ASCII-only case changes (bytes of 128 and more stay as they are).
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
// Case-insensitive (ASCII letters) comparison: <0, 0, >0.
int CompareTextAscii(std::string_view a, std::string_view b);
bool SameTextAscii(std::string_view a, std::string_view b);

// Comparison by the user's locale collation without regard to case (the
// order a user expects in a sorted list). Equal only when the texts differ at
// most in the case of their letters.
int CompareTextLocale(const std::string& a, const std::string& b);

std::string TrimBlanks(std::string_view text);  // spaces and control characters at both ends

}  // namespace platform
