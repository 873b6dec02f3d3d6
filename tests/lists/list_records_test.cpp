// The watcher's two record files of a list folder: the requests waiting for
// confirmation and the permanent delivery failures counted per subscriber.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lists/bounce_record.h"
#include "lists/pending_requests.h"
#include "support/test_support.h"

using namespace lists;

namespace {

using Requests = std::vector<TPendingRequest>;

// Each case gets its own folder, optional starting text, one change, then a comparison of the
// whole parsed file; in a TPendingRequest the second field is true for "unsubscribe", as the t2
// lines show.
TEST(PendingRequests, ChangesOfTheFile) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    std::function<void(TPendingRequests&)> change;
    Requests after;
  };
  // In the last case, these lines are skipped: one without tabs, the unknown kind "join", the time
  // "soon", one with four fields, and the empty line; t4 still counts although it has no final
  // line end.
  const Case cases[] = {
      {"the first request makes the file", nullptr,
       [](TPendingRequests& p) { EXPECT_EQ(p.Put("ann@x.org", false, "t1", 100, "<m1@x>"), "t1"); },
       {{"t1", false, "ann@x.org", 100, "<m1@x>"}}},
      {"a repeated request keeps its code, renews its time and names the new mail",
       "t1\tsubscribe\tann@x.org\t100\t<m1@x>\r\n",
       [](TPendingRequests& p) {
         // HasRequest looks up the message id, the fifth field, not the code.
         EXPECT_TRUE(p.HasRequest("<m1@x>"));
         EXPECT_FALSE(p.HasRequest("<m2@x>"));
         EXPECT_EQ(p.Put("ANN@x.org", false, "t2", 500, "<m2@x>"), "t1");
       },
       {{"t1", false, "ann@x.org", 500, "<m2@x>"}}},
      {"the other kind of request is a request of its own", "t1\tsubscribe\tann@x.org\t100\t<m1@x>\r\n",
       [](TPendingRequests& p) { EXPECT_EQ(p.Put("ann@x.org", true, "t2", 500, "<m2@x>"), "t2"); },
       {{"t1", false, "ann@x.org", 100, "<m1@x>"}, {"t2", true, "ann@x.org", 500, "<m2@x>"}}},
      {"removing by code", "t1\tsubscribe\tann@x.org\t100\t<m1@x>\r\nt2\tunsubscribe\tbob@x.org\t200\t<m2@x>\r\n",
       [](TPendingRequests& p) {
         // Remove reports whether the code was found: true once, false for the same code
         // afterwards.
         EXPECT_TRUE(p.Remove("t1"));
         EXPECT_FALSE(p.Remove("t1"));
       },
       {{"t2", true, "bob@x.org", 200, "<m2@x>"}}},
      {"expiry takes out the old ones only",
       "t1\tsubscribe\tann@x.org\t100\t-\r\nt2\tsubscribe\tbob@x.org\t200\t-\r\nt3\tsubscribe\tcid@x.org\t300\t-\r\n",
       [](TPendingRequests& p) {
         // Times 100 and 200 fall below 201 and come back in file order; 300 stays.
         EXPECT_EQ(p.RemoveOlderThan(201),
                   (Requests{{"t1", false, "ann@x.org", 100, "-"}, {"t2", false, "bob@x.org", 200, "-"}}));
       },
       {{"t3", false, "cid@x.org", 300, "-"}}},
      {"damaged lines are skipped and dropped at the next change, good ones kept",
       "t1\tsubscribe\tann@x.org\t100\t-\r\ngarbage\r\nt2\tjoin\tbob@x.org\t1\t-\r\nt3\tsubscribe\tcid@x.org\tsoon\t-\r\n"
       "t6\tsubscribe\tfay@x.org\t600\r\n\r\nt4\tunsubscribe\tdan@x.org\t400\t-",
       [](TPendingRequests& p) { p.Put("eve@x.org", false, "t5", 500); },
       {{"t1", false, "ann@x.org", 100, "-"}, {"t4", true, "dan@x.org", 400, "-"}, {"t5", false, "eve@x.org", 500, "-"}}},
  };
  // A fresh folder and object per case keep one case's file from reaching the next.
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const std::string path = dir / "pending.txt";
    if (c.before) testsupport::WriteFile(path, c.before);
    TPendingRequests pending(path);
    c.change(pending);
    EXPECT_EQ(pending.Read(), c.after) << c.what;
  }
}

// An address or message id with CR LF or a tab would write more than one record (the first address
// here would add a t9 line), so Put throws std::invalid_argument; an empty address is refused too.
TEST(PendingRequests, AnAddressThatCannotStayOneLineIsRefused) {
  testsupport::TempDir dir;
  TPendingRequests pending(dir / "pending.txt");
  for (const char* address : {"ann@x.org\r\nt9\tsubscribe\tmallory@x.org\t1\t-", "a\tb@x.org", ""}) {
    EXPECT_THROW(pending.Put(address, false, "t1", 1), std::invalid_argument) << address;
  }
  EXPECT_THROW(pending.Put("ann@x.org", false, "t1", 1, "<a\r\nb>"), std::invalid_argument);
  // Refusal comes before any write: no file was made.
  EXPECT_FALSE(testsupport::Exists(dir / "pending.txt"));
  // No t9 request exists, so nothing from the refused address got in.
  EXPECT_FALSE(pending.Find("t9"));
}

// A missing file reads as no requests, and expiry over it neither returns any nor creates the
// file.
TEST(PendingRequests, NoFileIsNoRequestAndExpiryMakesNone) {
  testsupport::TempDir dir;
  TPendingRequests pending(dir / "pending.txt");
  EXPECT_TRUE(pending.Read().empty());
  EXPECT_TRUE(pending.RemoveOlderThan(1000).empty());
  EXPECT_FALSE(testsupport::Exists(dir / "pending.txt"));
}

// Failures are counted by day and by report: a report read again, or a
// second one on the same day, does not bring an address nearer removal.
TEST(BounceRecord, CountsDifferentDaysOnce) {
  testsupport::TempDir dir;
  TBounceRecord record(dir / "bounces.txt");
  // days is the count Count must return; recorded is whether that call is expected to add a line.
  const struct {
    const char* address;
    const char* day;
    const char* report;
    int days;
    bool recorded;
  } steps[] = {
      {"ann@x.org", "2026-12-01", "<r1@mx>", 1, true},
      {"ann@x.org", "2026-12-01", "<r1@mx>", 1, false},  // the same report in the next cycle
      {"ANN@X.org", "2026-12-03", "<r1@mx>", 1, false},  // ... and days later
      {"ann@x.org", "2026-12-01", "<r2@mx>", 1, true},   // a second report that day
      {"bob@x.org", "2026-12-02", "<r3@mx>", 1, true},   // another subscriber
      {"ann@x.org", "2026-12-02", "<r4@mx>", 2, true},
      {"Ann@x.org", "2026-12-05", "<r5@mx>", 3, true},
  };
  for (const auto& s : steps) {
    // recorded starts as the opposite of the expected value, so each check proves Count set it.
    bool recorded = !s.recorded;
    // A report id already held is never recorded again: for ann, a repeat of <r1@mx> on a later
    // day leaves her at 1 day, and a second report on the same day is written but still counts 1
    // day; days 2 and 3 come from new days only.
    EXPECT_EQ(record.Count(s.address, s.day, s.report, &recorded), s.days) << s.report << " " << s.day;
    EXPECT_EQ(recorded, s.recorded) << s.report << " " << s.day;
  }
  // Forget matches the address whatever its capitals, and the rewrite keeps only bob's line.
  record.Forget("ann@X.ORG");
  EXPECT_EQ(record.Days("ann@x.org"), 0);
  EXPECT_EQ(record.Days("bob@x.org"), 1);
  EXPECT_EQ(testsupport::ReadFile(dir / "bounces.txt"), "bob@x.org\t2026-12-02\t<r3@mx>\r\n");
}

TEST(BounceRecord, DamagedLinesCostTheGoodOnesNothing) {
  testsupport::TempDir dir;
  // These lines are skipped: one without tabs, one of empty fields, the day "yesterday", and one
  // with a fourth field; only the first line is good.
  testsupport::WriteFile(dir / "bounces.txt",
                         "ann@x.org\t2026-12-01\t<r1@mx>\r\nrubbish\r\n\t\t\r\nann@x.org\tyesterday\t<r2@mx>\r\n"
                         "ann@x.org\t2026-12-02\t<r3@mx>\textra\r\n");
  TBounceRecord record(dir / "bounces.txt");
  EXPECT_EQ(record.Days("ann@x.org"), 1);
  // A new day gives 2, and the rewrite leaves only the two good lines.
  EXPECT_EQ(record.Count("ann@x.org", "2026-12-04", "<r4@mx>"), 2);
  EXPECT_EQ(testsupport::ReadFile(dir / "bounces.txt"),
            "ann@x.org\t2026-12-01\t<r1@mx>\r\nann@x.org\t2026-12-04\t<r4@mx>\r\n");
  // CR LF in an address or a tab in a report id would break the line format, so both throw.
  EXPECT_THROW(record.Count("ann@x.org\r\nbob@x.org", "2026-12-04", "<r5@mx>"), std::invalid_argument);
  EXPECT_THROW(record.Count("ann@x.org", "2026-12-04", "<r5\t@mx>"), std::invalid_argument);
}

}  // namespace
