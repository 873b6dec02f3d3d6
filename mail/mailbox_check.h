// Whether an entry a user typed (or an import file holds) is one mailbox a
// newsletter can go to, and if not, what is wrong with it in plain words:
//
//   const mail::TCheckedMailbox c = mail::CheckMailbox("Jane <jane@example.org>");
//   if (c.Valid()) add(c.address);           // "jane@example.org"
//   else report(entry + ": " + c.problem);   // e.g. "space in the address"
//
// Accepted forms, blanks around them ignored: a bare mailbox; a display name
// (quoted or not) followed by the mailbox in angle brackets; a mailbox
// followed by a name in parentheses. The forms with a name are reduced to
// the mailbox, as SplitAddress reads them.
//
// The mailbox follows RFC 5321 (4.1.2, 4.5.3.1): the part before the @ is a
// dot-string (atoms of letters, digits and !#$%&'*+-/=?^_`{|}~ joined by
// single dots) or a quoted string of printable ASCII, at most 64 octets; the
// domain is an address literal ([192.0.2.1], [IPv6:2001:db8::1]) or a
// domain name of labels made of letters, digits and hyphens, a hyphen at
// neither end of a label, at most 63 octets each; the whole mailbox has at
// most 254 octets.
//
// Stricter than that grammar on purpose, for an address a list sends to:
// - a domain name needs at least two labels ("jane@example" is refused):
//   RFC 5321 (2.3.5) permits only fully qualified names in SMTP, and a
//   single label is nearly always a typo ("jane@gmailcom") or a name that
//   means something inside one site only;
// - its last label may not be all digits ("jane@192.0.2.1"): that is an IP
//   address, which SMTP writes in brackets;
// - bytes beyond ASCII are refused: the suite's SMTP client speaks plain
//   SMTP, which has no room for them (an international domain goes in its
//   "xn--" form).
#pragma once

#include <string>
#include <string_view>

namespace mail {

struct TCheckedMailbox {
  std::string address;  // the bare mailbox; empty when the entry is refused
  std::string problem;  // empty when valid, else what is wrong, in a few plain words
  bool Valid() const { return problem.empty(); }
};

TCheckedMailbox CheckMailbox(std::string_view entry);

}  // namespace mail
