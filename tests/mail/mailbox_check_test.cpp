// Which entries are one mailbox a list can send to, and the words a user is
// told about the others.
#include <gtest/gtest.h>

#include "mail/mailbox_check.h"

namespace mail {
namespace {

// Each entry goes to CheckMailbox whole and must come back Valid() with only the bare address.
// Blanks around the entry, a display name, angle brackets and parenthesized comments are dropped.
// Letter case, quoted local parts and bracketed IP literals are kept as written.
TEST(CheckMailbox, EntriesThatAreOneMailboxGiveTheBareAddress) {
  // Both sit exactly at their caps: 64 octets before the @, and 63 for one part of the domain. The
  // refusal test shows that one more octet in either place fails.
  const std::string local64(64, 'a');
  const std::string label63(63, 'b');
  // 64 + 1 + 63 + 1 + 63 + 1 + 61 = 254 octets, the most a mailbox may have.
  const std::string longest = local64 + "@" + label63 + "." + label63 + "." + std::string(57, 'c') + ".org";
  // Pairs the raw entry a user typed with the only address CheckMailbox may return for it.
  struct Case {
    std::string entry;
    std::string address;
  };
  // In the named forms, only the address inside the final angle brackets counts. An address inside
  // a quoted display name, or a duplicate written before the brackets, is never returned.
  const Case cases[] = {
      {"jane@example.org", "jane@example.org"},
      {"  jane@example.org\t", "jane@example.org"},
      {"Jane.Doe+news@Mail.Example.ORG", "Jane.Doe+news@Mail.Example.ORG"},
      {"o'brien@example.ie", "o'brien@example.ie"},
      {"!#$%&'*+-/=?^_`{|}~@example.org", "!#$%&'*+-/=?^_`{|}~@example.org"},
      {"x@a-b.example.org", "x@a-b.example.org"},
      {"x@123.example.org", "x@123.example.org"},
      {"x@xn--bcher-kva.example", "x@xn--bcher-kva.example"},
      {"\"john smith\"@example.org", "\"john smith\"@example.org"},
      {"\"a@b\\\"c\"@example.org", "\"a@b\\\"c\"@example.org"},
      {"jane@[192.0.2.1]", "jane@[192.0.2.1]"},
      {"jane@[IPv6:2001:db8::1]", "jane@[IPv6:2001:db8::1]"},
      // The forms with a name are reduced to the mailbox.
      {"Jane Doe <jane@example.org>", "jane@example.org"},
      {"\"Doe, Jane\" <jane@example.org>", "jane@example.org"},
      {"Doe, Jane <jane@example.org>", "jane@example.org"},
      {"\"Eve <eve@evil.example>\" <jane@example.org>", "jane@example.org"},
      {"<jane@example.org>", "jane@example.org"},
      {"Jane < jane@example.org >", "jane@example.org"},
      {"Jane <jane@example.org> (work)", "jane@example.org"},
      {"jane@example.org <jane@example.org>", "jane@example.org"},
      {"J\xC3\xB6rg <joerg@example.de>", "joerg@example.de"},
      {"jane@example.org (Jane Doe)", "jane@example.org"},
      {"(Jane Doe) jane@example.org", "jane@example.org"},
      {local64 + "@example.org", local64 + "@example.org"},
      {longest, longest},
  };
  for (const Case& c : cases) {
    const TCheckedMailbox checked = CheckMailbox(c.entry);
    // Streaming problem into the message shows why a good entry was refused.
    EXPECT_TRUE(checked.Valid()) << c.entry << ": " << checked.problem;
    EXPECT_EQ(checked.address, c.address) << c.entry;
  }
}

// Each entry must be refused with exactly this wording, since the wording is what the user is
// shown, and with an empty address.
TEST(CheckMailbox, EntriesThatAreNotAreRefusedSayingWhy) {
  struct Case {
    std::string entry;
    const char* problem;
  };
  // Several addresses in one entry are all reported as "two addresses in one entry", whether
  // joined by a comma, a semicolon, a blank, a named form or a comment. A lone trailing semicolon
  // is a bad domain character instead. The last case is the longest valid address with one more
  // 'c': 64+1+63+1+63+1+58+4 = 255 octets.
  const Case cases[] = {
      {"", "empty entry"},
      {"   ", "empty entry"},
      {"jane.example.org", "no @"},
      {"a line of words", "no @"},
      {"john smith@", "space in the address"},
      {"john smith@example.org", "space in the address"},
      {"jane@example .org", "space in the address"},
      {"len@example.org; mo@example.org", "two addresses in one entry"},
      {"len@example.org, mo@example.org", "two addresses in one entry"},
      {"len@example.org mo@example.org", "two addresses in one entry"},
      {"Len <len@example.org>, Mo <mo@example.org>", "two addresses in one entry"},
      {"len@example.org, Mo <mo@example.org>", "two addresses in one entry"},
      {"len@example.org Mo <mo@example.org>", "two addresses in one entry"},
      {"<len@example.org, mo@example.org>", "two addresses in one entry"},
      {"Len <len@example.org> mo@example.org", "two addresses in one entry"},
      {"len@example.org (Len) mo@example.org", "two addresses in one entry"},
      {"len@example.org;", "character not allowed in the domain: \";\""},
      {"a@b@example.org", "more than one @"},
      {"@example.org", "nothing before the @"},
      {"jane@", "nothing after the @"},
      {"Jane <jane@example.org", "\"<\" without a closing \">\""},
      {"Jane jane@example.org>", "\">\" without an opening \"<\""},
      {"Jane <<jane@example.org>>", "more than one pair of \"<\" \">\""},
      {"Jane <>", "no address"},
      {"Jane <jane@example.org> and more", "text after the \">\""},
      {"jane@example.org (Jane", "\"(\" without a closing \")\""},
      {"\"Jane <jane@example.org>", "a quote (\") without its closing quote"},
      {".jane@example.org", "dot at the start or end of the part before the @"},
      {"jane.@example.org", "dot at the start or end of the part before the @"},
      {"jane..doe@example.org", "two dots in a row before the @"},
      {"jane(doe)x@example.org", "text after the \")\""},
      {"ja[ne@example.org", "character not allowed before the @: \"[\""},
      {"ja\"ne\"@example.org", "character not allowed before the @: '\"'"},
      {"\"jane\"doe@example.org", "text after the quoted part before the @"},
      {"\"\"@example.org", "nothing between the quotes before the @"},
      {std::string(65, 'a') + "@example.org", "part before the @ longer than 64 characters"},
      {"j\xC3\xB6rg@example.de", "letter outside plain ASCII (not allowed in an address)"},
      {"jane@b\xC3\xBC" "cher.example", "letter outside plain ASCII (not allowed in an address)"},
      {"jane@example", "no dot in the domain (as in example.org)"},
      {"jane@localhost", "no dot in the domain (as in example.org)"},
      {"jane@192.0.2.1", "domain ends in a number (an IP address goes in brackets: [192.0.2.1])"},
      {"jane@.example.org", "dot at the start or end of the domain"},
      {"jane@example.org.", "dot at the start or end of the domain"},
      {"jane@example..org", "two dots in a row in the domain"},
      {"jane@exa_mple.org", "character not allowed in the domain: \"_\""},
      {"jane@-example.org", "hyphen at the start or end of a part of the domain"},
      {"jane@example-.org", "hyphen at the start or end of a part of the domain"},
      {"jane@" + std::string(64, 'b') + ".org", "part of the domain longer than 63 characters"},
      {"jane@[192.0.2.256]", "no IP address between the brackets after the @"},
      {"jane@[192.0.2]", "no IP address between the brackets after the @"},
      {"jane@[IPv6:2001:db8::g]", "no IP address between the brackets after the @"},
      {"jane@[example.org]", "no IP address between the brackets after the @"},
      {"jane@[192.0.2.1", "\"[\" without a closing \"]\" after the @"},
      {"jane\x01@example.org", "control character in the entry"},
      {std::string(64, 'a') + "@" + std::string(63, 'b') + "." + std::string(63, 'b') + "." +
           std::string(58, 'c') + ".org",
       "address longer than 254 characters"},
  };
  // The problem string is compared as text against the expected wording.
  for (const Case& c : cases) {
    const TCheckedMailbox checked = CheckMailbox(c.entry);
    EXPECT_EQ(checked.problem, c.problem) << c.entry;
    // A refused entry must never carry a partial address a caller could still send to.
    EXPECT_TRUE(checked.address.empty()) << c.entry;
  }
}

}  // namespace
}  // namespace mail
