// Uuencoding on single lines: a length character, then the bytes three at a
// time as four characters of the table "`!\"#...^_" (value 0 is a backquote,
// value v the character 32 + v).
#pragma once

#include <string>
#include <string_view>

namespace mail {

// 0 to 45 bytes (the encoder's chunk; up to 63 fit the length character) to
// one line: 45 bytes give 61 characters starting with 'M', none a lone
// backquote. More than 63 bytes raise platform::Exception.
std::string UUEncodeLine(std::string_view bytes);
// One line to bytes. Characters other than '!'..'_' and the backquote
// (space included) raise platform::EInOutError "Invalid Character". The
// result is as long as the length character says, or shorter when the line
// holds fewer characters than that promises.
std::string UUDecodeLine(std::string_view line);
// "begin", in any case, then a three-digit mode: the opening line of a file.
bool IsUUBeginLine(std::string_view line);
// The name on an opening line: the text after "begin NNN ", up to the next
// space, or between double quotes when it starts with one.
std::string UUFileName(std::string_view line);

}  // namespace mail
