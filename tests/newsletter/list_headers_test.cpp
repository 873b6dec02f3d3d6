// The list headers of a newsletter, from the list's saved values.
#include "newsletter/list_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/python_email.h"

using Lines = std::vector<std::string>;

namespace {

// The four inputs in the order ListHeaderLines and the tests below take them: the list name, the
// return address whose domain ends the List-Id, the watched address used as the mailto target, and
// the keyword sent as that mailto's subject.
struct Values {
  std::string list, return_address, watched, keyword;
};

}  // namespace

TEST(ListHeaders, LinesFromTheListValues) {
  // Each case holds a trace label, the four inputs and the header lines expected in order. An
  // empty or non-mailbox watched address, or an empty keyword, drops List-Unsubscribe. An empty or
  // address-literal return address drops List-Id. Precedence: bulk appears in every case.
  struct Case {
    const char* what;
    Values values;
    Lines lines;
  } cases[] = {
      {"plain name, both unsubscribe values",
       {"News", "owner@example.org", "lists@example.org", "leave-news"},
       {"List-Id: News <news.example.org>", "List-Unsubscribe: <mailto:lists@example.org?subject=leave-news>",
        "Precedence: bulk"}},
      {"a name with specials is quoted; the label keeps letters and digits; a long line is folded",
       {"Garden Club: Spring & Summer 2027", "owner@example.org", "lists@example.org", "off"},
       {"List-Id: \"Garden Club: Spring & Summer 2027\"\r\n <garden-club-spring-summer-2027.example.org>",
        "List-Unsubscribe: <mailto:lists@example.org?subject=off>", "Precedence: bulk"}},
      {"the domain of a return address with a name, lower-cased",
       {"News", "The Club <Owner@Example.ORG>", "lists@example.org", "off"},
       {"List-Id: News <news.example.org>", "List-Unsubscribe: <mailto:lists@example.org?subject=off>",
        "Precedence: bulk"}},
      {"a keyword with blanks and URL delimiters is percent-encoded",
       {"News", "owner@example.org", "lists+news@example.org", "leave me & go?#=+%"},
       {"List-Id: News <news.example.org>",
        "List-Unsubscribe: <mailto:lists+news@example.org?subject=leave%20me%20%26%20go%3F%23%3D%2B%25>",
        "Precedence: bulk"}},
      {"a keyword beyond ASCII goes as its UTF-8 bytes",
       {"News", "owner@example.org", "lists@example.org", "abmelden \xC3\xA4"},
       {"List-Id: News <news.example.org>", "List-Unsubscribe: <mailto:lists@example.org?subject=abmelden%20%C3%A4>",
        "Precedence: bulk"}},
      {"no keyword: no unsubscribe header",
       {"News", "owner@example.org", "lists@example.org", ""},
       {"List-Id: News <news.example.org>", "Precedence: bulk"}},
      {"no watched address: no unsubscribe header",
       {"News", "owner@example.org", "", "off"},
       {"List-Id: News <news.example.org>", "Precedence: bulk"}},
      {"a watched address that is no mailbox: no unsubscribe header",
       {"News", "owner@example.org", "lists at example.org", "off"},
       {"List-Id: News <news.example.org>", "Precedence: bulk"}},
      {"no return address: no List-Id", {"News", "", "lists@example.org", ""}, {"Precedence: bulk"}},
      {"an address literal is no namespace", {"News", "owner@[192.0.2.1]", "", ""}, {"Precedence: bulk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Values& v = c.values;
    // Comparing whole vectors checks order and absence at once. A folded List-Id stays a single
    // element, with its CR LF and leading blank inside the string.
    EXPECT_EQ(newsletter::ListHeaderLines(v.list, v.return_address, v.watched, v.keyword), c.lines);
  }
}

// A label is a dot-atom of letters, digits and hyphens whatever the name
// holds, and names of other scripts stay apart.
TEST(ListHeaders, IdentifierOfAnyName) {
  struct Case {
    std::string name, id;
  } cases[] = {
      {"  --Weekly  News--  ", "weekly-news.example.org"},
      {"G\xC3\xA4rten K\xC3\xB6ln", "g-rten-k-ln.example.org"},
      {"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", "list-d09dd0bed0b2d0bed181d182d0b8.example.org"},
      {"\xD0\x9C\xD0\xB8\xD1\x80", "list-d09cd0b8d180.example.org"},
      {std::string(100, 'a'), std::string(63, 'a') + ".example.org"},
      {"", "list.example.org"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(newsletter::ListIdentifier(c.name, "owner@example.org"), c.id);
  }
}

// A reader nobody here wrote takes the headers as meant: the list name
// (in encoded words when it is not ASCII) and the identifier, and a mailto:
// whose subject is exactly the keyword sifter matches.
TEST(ListHeaders, PythonReadsThemBack) {
  struct Case {
    Values values;
    std::string list_id;
  } cases[] = {
      {{"News", "owner@example.org", "lists@example.org", "leave-news"}, "News <news.example.org>"},
      {{"G\xC3\xA4rten K\xC3\xB6ln", "owner@example.org", "lists+k@example.org", "K\xC3\xB6ln & mehr + 100%?"},
       "G\xC3\xA4rten K\xC3\xB6ln <g-rten-k-ln.example.org>"},
      {{"A \"quoted\" list, with a \\ and a very long name that goes on and on for the folding", "owner@example.org",
        "lists@example.org", "  spaced  "},
       // Python shows the quoted string as it stands, escapes included.
       "\"A \\\"quoted\\\" list, with a \\\\ and a very long name that goes on and on for the folding\" "
       "<a-quoted-list-with-a-and-a-very-long-name-that-goes-on-and-on-f.example.org>"},
  };
  for (const auto& c : cases) {
    const Values& v = c.values;
    SCOPED_TRACE(v.list);
    // A minimal message is built around the generated lines: three ordinary headers, each list
    // header ended by CR LF, a blank line and a body. This lets the Python parser read them as
    // real headers.
    std::string text = "From: owner@example.org\r\nTo: owner@example.org\r\nSubject: x\r\n";
    for (const auto& line : newsletter::ListHeaderLines(v.list, v.return_address, v.watched, v.keyword))
      text += line + "\r\n";
    text += "\r\nbody\r\n";
    PythonReading py = ReadWithPython(text);
    // An empty defect list means the parser found nothing malformed. The whole message text is
    // printed on failure so the bad header can be seen.
    EXPECT_EQ(py.All("defect"), Lines{}) << text;
    Lines headers = py.All("header");
    // The long quoted name in the third case is folded when written, so it only matches if the
    // reader joins the folded List-Id back into one value.
    EXPECT_NE(std::find(headers.begin(), headers.end(), "List-Id: " + c.list_id), headers.end()) << text;
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Precedence: bulk"), headers.end()) << text;
    // The mailto address and subject read back must equal the raw watched address and keyword.
    // This proves that the percent-encoding of plus, percent, ampersand, question mark, non-ASCII
    // bytes and edge blanks round-trips exactly.
    EXPECT_EQ(py.All("unsubscribe-to"), Lines{v.watched}) << text;
    EXPECT_EQ(py.All("unsubscribe-subject"), Lines{v.keyword}) << text;
  }
}
