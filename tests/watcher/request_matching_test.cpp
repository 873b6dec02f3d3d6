/*
 * Checks how a request mail's subject is matched against a list's subscribe and unsubscribe
 * keywords. Each case runs MatchRequest and compares its result with the expected pair of flags.
 * Going by the cases, the whole subject must equal a keyword. Only the letters a to z are compared
 * without regard to case. Blanks in a keyword are not trimmed, and both flags are set when the two
 * keywords match alike.
 */
#include <gtest/gtest.h>

#include "watcher/request_matching.h"

namespace watcher {
namespace {

// One row of the table; `what` names the row in a failure message.
struct MatchCase {
  const char* what;
  const char* subject;
  const char* subscribe;
  const char* unsubscribe;
  // The first flag is the subscribe match and the second the unsubscribe match, as the rows read.
  TRequestKinds expected;
};

TEST(RequestMatching, SubjectAgainstBothKeywords) {
  const MatchCase cases[] = {
      {"exact keyword", "Subscribe News", "Subscribe News", "Leave News", {true, false}},
      {"case of a to z differs", "sUBSCRIBE news", "Subscribe News", "Leave News", {true, false}},
      {"unsubscribe keyword", "LEAVE NEWS", "Subscribe News", "Leave News", {false, true}},
      {"extra words after the keyword", "Subscribe News please", "Subscribe News", "Leave News", {false, false}},
      {"keyword with a trailing blank", "Subscribe News", "Subscribe News ", "Leave News", {false, false}},
      {"keyword with a leading blank", "Subscribe News", " Subscribe News", "Leave News", {false, false}},
      {"no subject against an empty keyword", "", "", "Leave News", {true, false}},
      {"no subject against set keywords", "", "Subscribe News", "Leave News", {false, false}},
      {"equal keywords make both requests", "join", "JOIN", "Join", {true, true}},
      // Only a to z are folded: accented capitals are different letters here.
      {"letters beyond ASCII must agree", "\xC3\xA9T\xC3\xA9", "\xC3\x89T\xC3\x89", "x", {false, false}},
      {"letters beyond ASCII equal", "\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9", "x", {true, false}},
  };
  for (const MatchCase& c : cases) {
    // The `<< c.what` tag tells which row failed, since every row runs in the same test.
    EXPECT_EQ(MatchRequest(c.subject, c.subscribe, c.unsubscribe), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace watcher
