// Whether an entry typed into the Add or Modify dialog, or a line of an
// import file, is one mailbox a newsletter can go to, and if not, what is
// wrong with it in a few plain words. The one place the window asks.
//
// Accepted, blanks around it ignored: a bare mailbox, a display name with
// the mailbox in angle brackets, or a mailbox followed by a name in
// parentheses; the forms with a name give the bare mailbox. The mailbox is
// as RFC 5321 has it: a dot-string or quoted string of at most 64 characters
// before the "@", and after it an address literal ("[192.0.2.1]") or a
// domain name of letters, digits and hyphens. A list sends to the world, so
// a domain name needs two labels at least, the last not all digits, and
// only ASCII is taken (the SMTP client speaks plain SMTP).
#pragma once

#include <string>
#include <string_view>

namespace newsletter {

struct EntryCheck {
  std::string address;  // the bare mailbox; empty when the entry is refused
  std::string problem;  // empty when valid
  bool Valid() const { return problem.empty(); }
};

EntryCheck CheckEntry(std::string_view entry);

}  // namespace newsletter
