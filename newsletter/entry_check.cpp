/*
 * Decides whether one typed entry is a single mailbox a newsletter can be sent to, and if not,
 * gives the first reason found. CheckEntry trims the entry, refuses bytes beyond ASCII, strips a
 * name form through WithoutName, and counts unquoted "@", "," and ";". It then passes the text
 * before the last "@" to LocalPartProblem and the text after it to DomainProblem. Each helper
 * returns an empty string for "no problem", the first non-empty one becomes the result, and
 * address is filled only when none is found.
 */
#include "newsletter/entry_check.h"

#include <algorithm>

#include "platform/text.h"

namespace newsletter {

namespace {

bool IsAtext(char ch) {
  // The unsigned cast keeps bytes above 127 from comparing as negative values in the range checks.
  const unsigned char u = static_cast<unsigned char>(ch);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(ch) != std::string_view::npos;
}

bool IsLetterOrDigit(char ch) {
  const unsigned char u = static_cast<unsigned char>(ch);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// How many of the characters stand outside double quotes.
size_t UnquotedCount(std::string_view text, std::string_view characters) {
  size_t count = 0;
  bool quoted = false;
  for (char ch : text) {
    // Each quote toggles the state, so in "a,b"@x.org the comma is not counted; a lone quote
    // leaves everything after it quoted.
    if (ch == '"') quoted = !quoted;
    else if (!quoted && characters.find(ch) != std::string_view::npos) ++count;
  }
  return count;
}

// The mailbox of the name forms, or the entry itself; sets problem when the
// brackets do not close.
std::string WithoutName(const std::string& entry, std::string& problem) {
  const size_t open = entry.find('<');
  if (open != std::string::npos) {
    const size_t close = entry.find('>', open);
    if (close == std::string::npos) {
      problem = "a \"<\" without its \">\"";
      return {};
    }
    const std::string after = platform::TrimBlanks(entry.substr(close + 1));
    if (!after.empty()) {
      problem = after.find('@') != std::string::npos ? "two addresses in one entry" : "text after the \">\"";
      return {};
    }
    return platform::TrimBlanks(entry.substr(open + 1, close - open - 1));
  }
  if (!entry.empty() && entry.back() == ')') {
    const size_t paren = entry.find('(');
    if (paren != std::string::npos) return platform::TrimBlanks(entry.substr(0, paren));
  }
  return entry;
}

std::string LocalPartProblem(std::string_view local) {
  if (local.empty()) return "nothing before the @";
  if (local.size() > 64) return "more than 64 characters before the @";
  // A quoted name accepts any character from space to "~", including quotes and backslashes
  // inside.
  if (local.size() >= 2 && local.front() == '"' && local.back() == '"') {
    for (char ch : local.substr(1, local.size() - 2))
      if (ch < 32 || ch > 126) return "a character a quoted name cannot hold";
    return {};
  }
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
    return "a dot at the start or end of the name, or two dots together";
  for (char ch : local)
    if (ch != '.' && !IsAtext(ch)) return std::string("\"") + ch + "\" is not allowed before the @";
  return {};
}

std::string DomainProblem(std::string_view domain) {
  if (domain.empty()) return "nothing after the @";
  if (domain.front() == '[') {
    if (domain.back() != ']' || domain.size() < 3) return "an address literal without its \"]\"";
    for (char ch : domain.substr(1, domain.size() - 2))
      if (!IsLetterOrDigit(ch) && ch != '.' && ch != ':') return "an address literal that is no address";
    return {};
  }
  size_t labels = 0;
  std::string_view last;
  for (size_t start = 0;;) {
    const size_t dot = domain.find('.', start);
    // When no dot is left, the label runs to the end: "mail.example.org" gives mail, example and
    // org, which makes three labels.
    const std::string_view label = domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (label.empty()) return "an empty part in the domain (two dots, or a dot at an end)";
    if (label.size() > 63) return "a part of the domain longer than 63 characters";
    if (label.front() == '-' || label.back() == '-') return "a hyphen at the start or end of a part of the domain";
    for (char ch : label)
      if (!IsLetterOrDigit(ch) && ch != '-') return std::string("\"") + ch + "\" is not allowed in the domain";
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // A single label such as "localhost" is refused.
  if (labels < 2) return "the domain needs a dot (as in example.org)";
  if (std::all_of(last.begin(), last.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return "an IP address goes in brackets after the @";
  return {};
}

}  // namespace

EntryCheck CheckEntry(std::string_view entry) {
  EntryCheck out;
  const std::string trimmed = platform::TrimBlanks(entry);
  if (trimmed.empty()) {
    out.problem = "an empty entry";
    return out;
  }
  // This is checked before the name is removed, so it applies to the display name too, and it
  // includes DEL (127).
  if (std::any_of(trimmed.begin(), trimmed.end(), [](char ch) { return static_cast<unsigned char>(ch) > 126; })) {
    out.problem = "characters beyond plain ASCII";
    return out;
  }
  const std::string mailbox = WithoutName(trimmed, out.problem);
  if (!out.problem.empty()) return out;
  if (UnquotedCount(mailbox, "@") > 1 || UnquotedCount(mailbox, ",;") > 0) {
    out.problem = "two addresses in one entry";
    return out;
  }
  // The last "@" splits the entry, so for "a@b"@x.org the quoted "@" stays in the local part.
  const size_t at = mailbox.rfind('@');
  if (at == std::string::npos) {
    out.problem = "no @";
    return out;
  }
  // Spaces are allowed only when the local part is quoted; a space after the "@" is still refused,
  // by DomainProblem.
  const bool quoted = at >= 2 && mailbox.front() == '"' && mailbox[at - 1] == '"';
  if (!quoted && std::any_of(mailbox.begin(), mailbox.end(),
                             [](char ch) { return static_cast<unsigned char>(ch) <= ' '; })) {
    out.problem = "a space in the address";
    return out;
  }
  out.problem = LocalPartProblem(std::string_view(mailbox).substr(0, at));
  if (out.problem.empty()) out.problem = DomainProblem(std::string_view(mailbox).substr(at + 1));
  // The length limit is checked last, so a more specific problem with either part is reported
  // first.
  if (out.problem.empty() && mailbox.size() > 254) out.problem = "more than 254 characters";
  if (out.problem.empty()) out.address = mailbox;
  return out;
}

}  // namespace newsletter
