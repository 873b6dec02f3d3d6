#include "newsletter/list_headers.h"

#include "mail/encoded_words.h"
#include "mail/headers.h"
#include "mail/mailbox_check.h"
#include "platform/text.h"

namespace newsletter {

namespace {

constexpr size_t kLabelLimit = 63;
constexpr size_t kLineLimit = 76;
const char kLowerHex[] = "0123456789abcdef";

bool IsAsciiAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// RFC 3986 unreserved characters stand as they are anywhere in the URL.
// A subject keeps only these: "+", "&", "=" and "#" would mean something
// else to some readers of the URL, and the blank cannot stand in it at all.
bool IsUnreserved(unsigned char c) { return IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// What an addr-spec in a mailto: may hold as it is (RFC 6068 "qchar" less
// the comma, which would separate two addresses), and the "@".
bool KeepsInAddress(unsigned char c) {
  return IsUnreserved(c) || c == '@' || std::string_view("!$'()*+;:").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string DomainOf(const std::string& address) {
  const mail::TCheckedMailbox mailbox = mail::CheckMailbox(address);
  if (!mailbox.Valid()) return "";
  const std::string domain = mailbox.address.substr(mailbox.address.rfind('@') + 1);
  if (domain.empty() || domain.front() == '[') return "";
  return platform::LowerCaseAscii(domain);
}

std::string Label(const std::string& name) {
  std::string label;
  for (unsigned char c : name) {
    if (IsAsciiAlnum(c))
      label += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    else if (!label.empty() && label.back() != '-')
      label += '-';
  }
  if (label.size() > kLabelLimit) label.resize(kLabelLimit);
  while (!label.empty() && label.back() == '-') label.pop_back();
  if (!label.empty()) return label;
  // A name of other letters only: its bytes keep lists apart.
  label = "list";
  if (!name.empty()) label += '-';
  for (unsigned char c : name) {
    if (label.size() + 2 > kLabelLimit) break;
    label += kLowerHex[c >> 4];
    label += kLowerHex[c & 15];
  }
  return label;
}

// The list name as the phrase before the identifier: as it is when it is
// plain words, quoted when it holds specials, in encoded words when it holds
// 8-bit bytes (or "=?", which a reader would decode). Tokens, to be folded.
std::vector<std::string> Phrase(const std::string& list_name) {
  std::string name;
  for (char c : platform::CutShortString(list_name)) name += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
  name = platform::TrimBlanks(name);
  if (name.empty()) return {};
  if (mail::HasEightBitBytes(name) || name.find("=?") != std::string::npos) return mail::EncodeHeaderWords(name, 60);
  if (name.find_first_of("()<>[]:;@\\,.\"") == std::string::npos) return {name};
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return {quoted + "\""};
}

// "Name: " and the tokens with a blank between each two, a line broken
// before a token that would take it past 76 characters.
std::string Folded(const std::string& name, const std::vector<std::string>& tokens) {
  std::string line = name + ":";
  size_t length = line.size();
  for (const auto& token : tokens) {
    if (length + 1 + token.size() > kLineLimit && length > name.size() + 1) {
      line += "\r\n";
      length = 0;
    }
    line += ' ';
    line += token;
    length += 1 + token.size();
  }
  return line;
}

}  // namespace

std::string ListIdentifier(const std::string& list_name, const std::string& return_address) {
  const std::string domain = DomainOf(return_address);
  if (domain.empty()) return "";
  return Label(list_name) + "." + domain;
}

std::string UnsubscribeMailto(const std::string& watched_address, const std::string& keyword) {
  const mail::TCheckedMailbox mailbox = mail::CheckMailbox(watched_address);
  if (!mailbox.Valid() || keyword.empty()) return "";
  return "mailto:" + mail::PercentEncode(mailbox.address, KeepsInAddress) + "?subject=" +
         mail::PercentEncode(keyword, IsUnreserved);
}

std::vector<std::string> ListHeaderLines(const std::string& list_name, const std::string& return_address,
                                         const std::string& watched_address, const std::string& keyword) {
  std::vector<std::string> lines;
  const std::string id = ListIdentifier(list_name, return_address);
  if (!id.empty()) {
    std::vector<std::string> tokens = Phrase(list_name);
    tokens.push_back("<" + id + ">");
    lines.push_back(Folded("List-Id", tokens));
  }
  const std::string mailto = UnsubscribeMailto(watched_address, keyword);
  if (!mailto.empty()) lines.push_back(Folded("List-Unsubscribe", {"<" + mailto + ">"}));
  lines.push_back("Precedence: bulk");
  return lines;
}

}  // namespace newsletter
