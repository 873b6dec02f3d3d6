/*
 * Checks one entry that a user typed or an import file holds, and reduces it either to a bare
 * mailbox or to a problem in plain words. CheckMailbox refuses blank or control-laden entries
 * first. MailboxOf then strips a display name given with angle brackets or parentheses. The
 * mailbox left over is cut at its single unquoted @, and LocalPartProblem and DomainProblem check
 * the two halves. QuotedBytes marks which bytes lie inside double quotes, so each later search for
 * <, >, (, @, commas or blanks can skip them. The checks run in a fixed order, and the first one
 * that fails names the problem.
 */
#include "mail/mailbox_check.h"

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "platform/text.h"

namespace mail {

namespace {

// A refused result has an empty address; every caller passes a non-empty problem, so Valid() reads
// false.
TCheckedMailbox Refuse(std::string problem) { return {std::string(), std::move(problem)}; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The test c != 0 keeps NUL out, because strchr would find the string's own terminator and report
// NUL as allowed.
bool IsAtext(char c) { return IsLetter(c) || IsDigit(c) || (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c)); }

// A double quote is shown inside single quotes, so the problem text stays readable.
std::string Shown(char c) { return c == '"' ? std::string("'\"'") : std::string("\"") + c + "\""; }

// Which bytes of the text stand inside a double-quoted string (the quotes
// and backslash escapes included): there, <, >, (, @, commas and blanks
// are plain text. `unclosed` tells of a quote left open.
std::vector<bool> QuotedBytes(std::string_view text, bool& unclosed) {
  std::vector<bool> quoted(text.size(), false);
  bool in = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in) {
      quoted[i] = true;
      // A backslash inside quotes also marks the next byte and skips it, so an escaped quote does
      // not end the string; a backslash as the last byte has nothing to escape.
      if (c == '\\' && i + 1 < text.size()) {
        quoted[++i] = true;
      } else if (c == '"') {
        in = false;
      }
    } else if (c == '"') {
      // The opening quote counts as quoted. For x"a b"y, bytes 1 to 5 are marked, so the blank at
      // byte 3 is not a cut point.
      quoted[i] = true;
      in = true;
    }
  }
  // If the text ends while still inside a string, the quote was never closed and every byte after
  // it stays marked.
  unclosed = in;
  return quoted;
}

// Positions of c outside quoted strings.
std::vector<size_t> Unquoted(std::string_view text, const std::vector<bool>& quoted, char c) {
  std::vector<size_t> at;
  for (size_t i = 0; i < text.size(); ++i) {
    // quoted must hold one entry per byte of text, as QuotedBytes returns it.
    if (!quoted[i] && text[i] == c) at.push_back(i);
  }
  return at;
}

// Whether the text holds two or more pieces with an @ when cut at commas,
// semicolons and blanks outside quoted strings: a list, not one address.
bool HoldsTwoAddresses(std::string_view text) {
  bool unclosed = false;
  const std::vector<bool> quoted = QuotedBytes(text, unclosed);
  int pieces_with_at = 0;
  bool at_in_piece = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool cut = i == text.size() || (!quoted[i] && (text[i] == ',' || text[i] == ';' || IsBlank(text[i])));
    if (cut) {
      if (at_in_piece) ++pieces_with_at;
      at_in_piece = false;
    } else if (!quoted[i] && text[i] == '@') {
      at_in_piece = true;
    }
  }
  return pieces_with_at >= 2;
}

// What stands after a closing bracket: nothing, or a comment, is fine.
std::string ProblemAfter(std::string_view rest, char closing) {
  const std::string after = platform::TrimBlanks(rest);
  if (after.empty()) return {};
  if (after.front() == '(' && after.back() == ')') return {};
  if (after.find('@') != std::string::npos) return "two addresses in one entry";
  return std::string("text after the ") + Shown(closing);
}

std::string LocalPartProblem(std::string_view local) {
  // local is never empty here, because CheckMailbox refuses an empty part first; front() and
  // back() always have a byte to read.
  if (local.front() == '"') {
    size_t i = 1;
    for (; i < local.size(); ++i) {
      if (local[i] == '\\') {
        ++i;  // any printable character may be escaped
      } else if (local[i] == '"') {
        break;
      }
    }
    // i stops at the closing quote, and i + 1 equals the size only when that quote is the last
    // byte. For "ab"x, size 5, the quote at index 3 gives 4, so the part is refused; an unclosed
    // quote leaves i at the size and is refused too.
    if (i + 1 != local.size()) return "text after the quoted part before the @";
    if (local.size() == 2) return "nothing between the quotes before the @";
  } else {
    if (local.front() == '.' || local.back() == '.') return "dot at the start or end of the part before the @";
    if (local.find("..") != std::string_view::npos) return "two dots in a row before the @";
    // Every byte must be a dot or an atext character; the checks just above already keep dots
    // single and away from both ends.
    for (const char c : local) {
      if (c != '.' && !IsAtext(c)) return "character not allowed before the @: " + Shown(c);
    }
  }
  // The length limit is checked last for both forms, so a form problem is reported first.
  if (local.size() > 64) return "part before the @ longer than 64 characters";
  return {};
}

bool IsIPv4(std::string_view text) {
  int parts = 0;
  size_t i = 0;
  while (true) {
    size_t digits = 0;
    int value = 0;
    // digits < 4 stops each run at a fourth digit. A run such as 1234 is then refused by the next
    // check, and value never grows past four digits.
    while (i < text.size() && IsDigit(text[i]) && digits < 4) {
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (i == text.size()) return parts == 4;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
}

std::string DomainProblem(std::string_view domain) {
  // domain is never empty here, because CheckMailbox refuses an empty domain first.
  if (domain.front() == '[') {
    if (domain.back() != ']') return "\"[\" without a closing \"]\" after the @";
    const std::string literal(domain.substr(1, domain.size() - 2));
    // The IPv6: tag matches in any case. inet_pton returns 1 only for a valid IPv6 text form, and
    // the parsed address is thrown away.
    if (platform::LowerCaseAscii(literal.substr(0, 5)) == "ipv6:") {
      in6_addr ignored;
      if (::inet_pton(AF_INET6, literal.c_str() + 5, &ignored) == 1) return {};
    } else if (IsIPv4(literal)) {
      return {};
    }
    return "no IP address between the brackets after the @";
  }
  if (domain.front() == '.' || domain.back() == '.') return "dot at the start or end of the domain";
  if (domain.find("..") != std::string_view::npos) return "two dots in a row in the domain";
  for (const char c : domain) {
    if (c != '.' && c != '-' && !IsLetter(c) && !IsDigit(c)) return "character not allowed in the domain: " + Shown(c);
  }
  // The dot rules above leave no empty label, so front() and back() always have a byte.
  std::vector<std::string_view> labels;
  for (size_t start = 0;;) {
    const size_t dot = domain.find('.', start);
    labels.push_back(domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (const std::string_view label : labels) {
    if (label.front() == '-' || label.back() == '-') return "hyphen at the start or end of a part of the domain";
    if (label.size() > 63) return "part of the domain longer than 63 characters";
  }
  // This is checked after the label rules, so "-a" reports the hyphen and not the missing dot.
  if (labels.size() < 2) return "no dot in the domain (as in example.org)";
  bool numeric = true;
  for (const char c : labels.back()) numeric = numeric && IsDigit(c);
  if (numeric) return "domain ends in a number (an IP address goes in brackets: [192.0.2.1])";
  return {};
}

// The mailbox of an entry that may carry a display name; a problem when the
// entry's brackets, quotes or parentheses do not make one mailbox.
std::string MailboxOf(std::string_view entry, std::string& mailbox) {
  bool unclosed = false;
  const std::vector<bool> quoted = QuotedBytes(entry, unclosed);
  // An unclosed quote is refused before any search for brackets, because the quote mask would hide
  // every later <, > or @.
  if (unclosed) return "a quote (\") without its closing quote";
  const std::vector<size_t> opens = Unquoted(entry, quoted, '<');
  const std::vector<size_t> closes = Unquoted(entry, quoted, '>');
  if (!opens.empty()) {
    // Several brackets are reported as two addresses when the text splits into two pieces that
    // each hold an @, or when it holds two unquoted @; otherwise they are reported as extra
    // brackets.
    if (opens.size() > 1 || closes.size() > 1) {
      return HoldsTwoAddresses(entry) || Unquoted(entry, quoted, '@').size() > 1 ? "two addresses in one entry"
                                                                                 : "more than one pair of \"<\" \">\"";
    }
    if (closes.empty() || closes.front() < opens.front()) return "\"<\" without a closing \">\"";
    mailbox = platform::TrimBlanks(entry.substr(opens.front() + 1, closes.front() - opens.front() - 1));
    // A name that is the address itself is common in exported lists; any
    // other @ before the brackets is an address that would be dropped.
    const std::string name = platform::TrimBlanks(entry.substr(0, opens.front()));
    if (!Unquoted(name, QuotedBytes(name, unclosed), '@').empty() && !platform::SameTextAscii(name, mailbox)) {
      return "two addresses in one entry";
    }
    return ProblemAfter(entry.substr(closes.front() + 1), '>');
  }
  if (!closes.empty()) return "\">\" without an opening \"<\"";
  const std::vector<size_t> parens = Unquoted(entry, quoted, '(');
  if (!parens.empty()) {
    const std::vector<size_t> ends = Unquoted(entry, quoted, ')');
    // The span runs from the first ( to the last ), so several parenthesised parts are taken as
    // one span.
    if (ends.empty() || ends.back() < parens.front()) return "\"(\" without a closing \")\"";
    // The name in parentheses may stand after the mailbox or before it.
    const std::string before = platform::TrimBlanks(entry.substr(0, parens.front()));
    const std::string after = platform::TrimBlanks(entry.substr(ends.back() + 1));
    if (!before.empty() && !after.empty()) {
      return after.find('@') != std::string::npos && before.find('@') != std::string::npos
                 ? "two addresses in one entry"
                 : "text after the \")\"";
    }
    mailbox = before.empty() ? after : before;
    return {};
  }
  // With no brackets and no parentheses, the whole entry is the mailbox; any blanks in it are
  // refused later in CheckMailbox.
  mailbox = std::string(entry);
  return {};
}

}  // namespace

TCheckedMailbox CheckMailbox(std::string_view entry_text) {
  const std::string entry = platform::TrimBlanks(entry_text);
  if (entry.empty()) return Refuse("empty entry");
  // Bytes below 0x20 other than tab, and DEL, are refused here. Bytes of 0x80 and above pass this
  // check and are refused later with their own wording.
  for (const char c : entry) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return Refuse("control character in the entry");
  }
  std::string mailbox;
  if (std::string p = MailboxOf(entry, mailbox); !p.empty()) return Refuse(p);
  if (mailbox.empty()) return Refuse("no address");
  if (HoldsTwoAddresses(mailbox)) return Refuse("two addresses in one entry");

  bool unclosed = false;
  const std::vector<bool> quoted = QuotedBytes(mailbox, unclosed);
  // An @ inside a quoted local part is not counted, so "a@b"@example.org holds one @.
  const std::vector<size_t> ats = Unquoted(mailbox, quoted, '@');
  // The missing @ is checked before blanks, so "jane example" reports the missing @ and not the
  // space.
  if (ats.empty()) return Refuse("no @");
  for (size_t i = 0; i < mailbox.size(); ++i) {
    if (!quoted[i] && IsBlank(mailbox[i])) return Refuse("space in the address");
  }
  if (ats.size() > 1) return Refuse("more than one @");
  for (const char c : mailbox) {
    if (static_cast<unsigned char>(c) >= 0x80) return Refuse("letter outside plain ASCII (not allowed in an address)");
  }
  const std::string_view local = std::string_view(mailbox).substr(0, ats.front());
  const std::string_view domain = std::string_view(mailbox).substr(ats.front() + 1);
  if (local.empty()) return Refuse("nothing before the @");
  if (domain.empty()) return Refuse("nothing after the @");
  if (std::string p = LocalPartProblem(local); !p.empty()) return Refuse(p);
  if (std::string p = DomainProblem(domain); !p.empty()) return Refuse(p);
  // The total length is checked after the parts, so a part over its own limit is named first.
  if (mailbox.size() > 254) return Refuse("address longer than 254 characters");
  return {mailbox, std::string()};
}

}  // namespace mail
