/*
 * Tests how a finished run's RunSummary becomes text: a one-line status naming only the counts
 * that are non-zero, whether a fuller summary is needed, thousands grouping, and a summary listing
 * each missed address with the server's reply, cut short when long.
 */
#include <gtest/gtest.h>

#include "newsletter/run_summary.h"

using newsletter::RunSummary;

TEST(RunSummary, StatusLineNamesOnlyWhatHappened) {
  struct Case {
    RunSummary summary;
    const char* status;
    bool summary_shown;
  };
  RunSummary many;
  many.delivered = 1234;
  many.refused = {{"a@x.org", "550 no"}, {"b@x.org", "550 no"}, {"c@x.org", "553 bad"}};
  many.not_tried = 2;
  RunSummary mixed;
  mixed.delivered = 1;
  mixed.not_delivered = {{"d@x.org", "450 busy"}};
  mixed.unconfirmed = {"e@x.org"};
  // An empty summary still names the delivered count, and shows no summary.
  const std::vector<Case> cases = {
      {RunSummary{}, "Sent to 0 subscribers", false},
      {[] {
         RunSummary s;
         s.delivered = 1;
         s.without_address = 4;  // never subscribers: nothing missed
         return s;
       }(),
       "Sent to 1 subscriber", false},
      {many, "Sent to 1,234 subscribers, 3 refused, 2 not tried", true},
      {mixed, "Sent to 1 subscriber, 1 not delivered, 1 unconfirmed", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(newsletter::StatusText(c.summary), c.status);
    EXPECT_EQ(newsletter::NeedsSummary(c.summary), c.summary_shown) << c.status;
  }
}

TEST(RunSummary, NumbersAreGroupedByThousands) {
  const std::vector<std::pair<long long, const char*>> cases = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"}, {-4200, "-4,200"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(newsletter::Grouped(n), text);
}

TEST(RunSummary, TheSummaryListsEachMissedAddressWithTheServersWords) {
  RunSummary s;
  s.subscribers = 9;
  s.delivered = 4;
  s.refused = {{"ann@x.org", "550 5.1.1 no such user"}};
  s.not_delivered = {{"bob@x.org", "452 4.2.2 mailbox full"}};
  s.unconfirmed = {"cy@x.org"};
  s.not_tried = 2;
  s.without_address = 1;
  s.failure = "421 4.3.2 going down";
  // The first line compares delivered with subscribers, 4 of 9; the failure follows, then each
  // non-empty group after a blank line.
  EXPECT_EQ(newsletter::SummaryText(s),
            "Sent to 4 of 9 subscribers.\n"
            "The run ended early: 421 4.3.2 going down\n"
            "\n1 address refused by the server (not tried again):\n"
            "  ann@x.org: 550 5.1.1 no such user\n"
            "\n1 address still refused for now after every attempt:\n"
            "  bob@x.org: 452 4.2.2 mailbox full\n"
            "\n1 address may have got it: the connection ended before the server confirmed, so it was not sent "
            "again:\n"
            "  cy@x.org\n"
            "\n2 subscribers were not tried.\n"
            "\n1 entry without an e-mail address skipped.\n");
}

// A list with thousands refused must not make a summary nobody can read.
TEST(RunSummary, LongListsAreCutShortWithACount) {
  RunSummary s;
  s.subscribers = 200;
  // Of 120 refused, only r0 to r49 are listed, and the remaining 120 - 50 = 70 are given as a
  // count.
  for (int i = 0; i < 120; ++i) s.refused.push_back({"r" + std::to_string(i) + "@x.org", "550 no"});
  // Setting stopped adds the line "The run was stopped."
  s.stopped = true;
  const std::string text = newsletter::SummaryText(s);
  EXPECT_NE(text.find("The run was stopped.\n"), std::string::npos);
  EXPECT_NE(text.find("  r49@x.org: 550 no\n"), std::string::npos);
  EXPECT_EQ(text.find("r50@x.org"), std::string::npos);
  EXPECT_NE(text.find("  ... and 70 more\n"), std::string::npos);
}
