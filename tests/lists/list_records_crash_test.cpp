// The pending requests and the bounce record killed at random moments of a
// change: each file is always the old or the new one, whole, and the next
// change works over what a killed one left.
#include <gtest/gtest.h>

#include "lists/bounce_record.h"
#include "lists/pending_requests.h"
#include "support/kill_harness.h"
#include "support/test_support.h"

using namespace lists;

namespace {

std::string ManyPending() {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "code" + std::to_string(i) + "\tsubscribe\treader" + std::to_string(i) + "@example.org\t1000\t-\r\n";
  }
  return text;
}

TEST(ListRecordsCrash, KilledPendingChangeLeavesTheOldOrTheNewFile) {
  testsupport::TempDir dir;
  const std::string path = dir / "pending.txt";
  const std::string base = ManyPending();
  const std::string with = base + "fresh\tsubscribe\tjoiner@example.org\t2000\t-\r\n";
  testsupport::WriteFile(path, base);
  TPendingRequests pending(path);

  testsupport::KillHarness harness(1812);
  for (int run = 0; run < 150; ++run) {
    // Even operations keep a request, odd ones take it out again.
    harness.KillDuring([&](long i) {
      if (i % 2 == 0)
        pending.Put("joiner@example.org", false, "fresh", 2000);
      else
        pending.Remove("fresh");
    });
    ASSERT_TRUE(testsupport::Exists(path)) << "run " << run;
    const std::string bytes = testsupport::ReadFile(path);
    // Any other content, such as base cut off partway through a line, means the rewrite did not
    // replace the file whole.
    ASSERT_TRUE(bytes == base || bytes == with) << "run " << run << ": a torn file of " << bytes.size() << " bytes";
    EXPECT_EQ(pending.Read().size(), bytes == base ? 300u : 301u);
    EXPECT_EQ(pending.Put("probe@example.org", true, "probe", 3000), "probe");
    EXPECT_TRUE(pending.Remove("probe"));
    EXPECT_EQ(testsupport::ReadFile(path), bytes) << "run " << run;
  }
}

TEST(ListRecordsCrash, KilledBounceCountLeavesTheOldOrTheNewFile) {
  testsupport::TempDir dir;
  const std::string path = dir / "bounces.txt";
  std::string base;
  for (int i = 0; i < 300; ++i) {
    base += "reader" + std::to_string(i) + "@example.org\t2026-12-01\t<r" + std::to_string(i) + "@mx>\r\n";
  }
  const std::string with = base + "gone@example.org\t2026-12-02\t<last@mx>\r\n";
  testsupport::WriteFile(path, base);
  TBounceRecord record(path);

  testsupport::KillHarness harness(2412);
  for (int run = 0; run < 150; ++run) {
    // Count appends gone's line and Forget removes it, the same alternation as the pending test.
    harness.KillDuring([&](long i) {
      if (i % 2 == 0)
        record.Count("gone@example.org", "2026-12-02", "<last@mx>");
      else
        record.Forget("gone@example.org");
    });
    ASSERT_TRUE(testsupport::Exists(path)) << "run " << run;
    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_TRUE(bytes == base || bytes == with) << "run " << run << ": a torn file of " << bytes.size() << " bytes";
    // gone has no line in base and one line in with, so 0 or 1 day.
    EXPECT_EQ(record.Days("gone@example.org"), bytes == base ? 0 : 1);
    // reader7 keeps its single line through every killed rewrite, so the 300 base records must
    // survive unchanged.
    EXPECT_EQ(record.Days("reader7@example.org"), 1);
  }
}

}  // namespace
