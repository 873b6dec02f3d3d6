// Raw header lines and the functions that read values, address lists and
// parameters out of them. Header names compare without regard to case.
#pragma once

#include <string>
#include <string_view>

#include "platform/string_list.h"

namespace mail {

// Header lines in message order; a folded header takes several entries, its
// continuations beginning with a space or a tab.
class TmsHeaders : public platform::TStringList {};

// The first header of that name ("Subject" or "Subject:"), unfolded (one
// space where a line was folded), trimmed, and for every name but
// Content-Type and X-UIDL with its encoded words decoded and cut to 255
// bytes; From, Sender and Reply-To are decoded but not cut (their name and
// mailbox are cut apart by ParseAddress). Empty when there is no such header.
std::string GetHeaderValue(const platform::TStringList& headers, std::string_view name);

// Clears list and fills it with the address texts of every header of that
// name ("TO", "CC"; a trailing colon is optional), each unfolded header split
// at the commas that are not inside double quotes, parentheses or angle
// brackets; the pieces are trimmed and decoded, and empty ones dropped.
void GetHeaderAddresses(const platform::TStringList& headers, std::string_view name, platform::TStringList& list);

// Removes the first header of that name with its continuation lines.
void DeleteHeader(platform::TStringList& headers, std::string_view name);

// Removes the first empty line and everything after it.
void CutHeaderBlock(platform::TStringList& headers);

// The value of the parameter param in a header value such as
// `multipart/mixed; boundary="abc"`: names are matched whole and without
// regard to case; a quoted value runs to its closing quote, a bare one to the
// next blank or ';'. RFC 2231 forms (name*=utf-8''..., name*0=...) are read
// when the plain parameter is absent. Empty when there is none.
std::string GetParamValue(std::string_view param, std::string_view value);

// The value up to its first blank or ';', trimmed: the bare MIME type of a
// Content-Type value.
std::string FirstToken(std::string_view value);

// The text with every byte keep() refuses written "%XX" (upper-case hex), as
// RFC 2231 parameter values and RFC 6068 mailto: fields both want.
template <typename Keep>
std::string PercentEncode(std::string_view text, Keep keep) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
  }
  return out;
}

}  // namespace mail
