// Encoded words of header values (RFC 2047): `=?charset?B?...?=` and
// `=?charset?Q?...?=`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mail {

// The value with every encoded word replaced by its text, converted from
// the word's character set to UTF-8 (a set iconv does not know leaves the
// bytes as they are). Words separated only by white space are joined without
// it. A word that does not close, whose letter is not B or Q, or whose text
// does not decode stays as it stands. Line breaks and NUL bytes inside a
// decoded word become spaces, so a header value stays one line. The result
// is cut to 255 bytes.
std::string DecodeHeaderWords(std::string_view text);
// The same without the cut, for texts that are cut later in parts (an
// address list entry, whose name and mailbox are each cut on their own).
std::string DecodeHeaderWordsWhole(std::string_view text);

// The UTF-8 text as Q encoded words, never splitting a character between
// words and, where the text allows, splitting just after a space (which ends
// the word before the split). The first word is at most first_limit
// characters long (it follows other text on its header line; at least one
// character goes into it), every other word at most 75. Only letters, digits
// and ! * + - / go out as themselves, so the words are also safe inside a
// display name. Join them with CR LF and a space to fold a header.
std::vector<std::string> EncodeHeaderWords(std::string_view text, size_t first_limit = 75);

// True when the text has a byte of 128 or more.
bool HasEightBitBytes(std::string_view text);

// The bytes converted from charset to UTF-8; false (and out untouched) when
// iconv knows no such set or the bytes are not valid in it.
bool ConvertToUtf8(std::string_view bytes, const std::string& charset, std::string& out);

}  // namespace mail
