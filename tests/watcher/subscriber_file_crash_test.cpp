// Sifter's append to and removal from members.usr killed at random moments:
// the file always holds the old or the new lines, whole, and a members.tmp
// left by a killed removal does no harm to the next append or removal.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/kill_harness.h"
#include "support/test_support.h"
#include "watcher/subscriber_file.h"

using namespace watcher;

TEST(SubscriberFileCrash, KilledAppendOrRemovalLeavesTheOldOrTheNewLines) {
  testsupport::TempDir dir;
  const std::string path = dir / "members.usr";
  std::string base;
  for (int i = 0; i < 400; ++i) base += "reader" + std::to_string(i) + "@example.org\r\n";
  const std::string joined = base + "joiner@example.org\r\n";
  testsupport::WriteFile(path, base);

  testsupport::KillHarness harness(4242);
  const int kRuns = 250;
  int saw_base = 0, saw_joined = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Even operations add the subscriber, odd ones take it out again.
    harness.KillDuring([&](long i) {
      if (i % 2 == 0)
        AppendSubscriber(path, "joiner@example.org");
      else
        RemoveSubscriber(dir.path(), "joiner@example.org");
    });
    ASSERT_TRUE(testsupport::Exists(path)) << "run " << run << ": members.usr is gone";
    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_TRUE(bytes == base || bytes == joined) << "run " << run << ": a torn file of " << bytes.size() << " bytes";
    (bytes == base ? saw_base : saw_joined)++;
    // The next change works over whatever a killed one left behind.
    EXPECT_TRUE(AppendSubscriber(path, "probe@example.org"));
    EXPECT_EQ(RemoveSubscriber(dir.path(), "probe@example.org"), 1);
    EXPECT_EQ(testsupport::ReadFile(path), bytes) << "run " << run;
  }
  // How often each state was found depends on the machine's load, so it is
  // reported, not checked.
  RecordProperty("old_lines_found", saw_base);
  RecordProperty("new_lines_found", saw_joined);
}
