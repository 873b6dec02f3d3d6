// Changes of members.usr killed at random moments: the file is always the old
// or the new list, whole, and what a killed change leaves beside the file
// does no harm to the next one.
#include <dirent.h>
#include <gtest/gtest.h>

#include "lists/subscriber_file.h"
#include "support/kill_harness.h"
#include "support/test_support.h"

using namespace lists;

namespace {

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

// Leftovers are hidden temporary files only, never a second list file (the
// lock file holds no data).
void ExpectOnlyHiddenLeftovers(const std::string& folder) {
  for (const auto& name : FolderNames(folder)) {
    if (name != "members.usr" && name != "members.lck") {
      EXPECT_EQ(name.rfind(".members.usr.", 0), 0u) << name;
    }
  }
}

}  // namespace

// Penwright's way: the whole list stored as shown, then loaded again.
TEST(SubscriberFileCrash, KilledStoreLeavesTheOldOrTheNewList) {
  testsupport::TempDir dir;
  const std::string path = dir / "members.usr";
  Entries old_list, new_list;
  for (int i = 0; i < 400; ++i) old_list.push_back("reader" + std::to_string(i) + "@example.org");
  new_list = old_list;
  new_list.erase(new_list.begin() + 100, new_list.begin() + 150);
  for (int i = 0; i < 80; ++i) new_list.push_back("newcomer" + std::to_string(i) + "@example.org");
  old_list = NormaliseEntries(old_list);
  new_list = NormaliseEntries(new_list);
  const std::string old_text = EntriesText(old_list), new_text = EntriesText(new_list);
  TSubscriberFile file(path);
  file.Store(old_list);

  testsupport::KillHarness harness(20261212);
  const int kRuns = 250;
  int saw_old = 0, saw_new = 0;
  for (int run = 0; run < kRuns; ++run) {
    harness.KillDuring([&](long i) { file.Store(i % 2 == 0 ? new_list : old_list); });
    ASSERT_TRUE(testsupport::Exists(path)) << "run " << run << ": members.usr is gone";
    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_TRUE(bytes == old_text || bytes == new_text)
        << "run " << run << ": a torn file of " << bytes.size() << " bytes";
    (bytes == old_text ? saw_old : saw_new)++;
    // What a killed rewrite left beside the file is not read as a list, and
    // the lock died with the killed holder.
    file.SetLockWait(std::chrono::milliseconds(0));
    const Entries loaded = file.Load();
    EXPECT_TRUE(loaded == old_list || loaded == new_list) << "run " << run;
    EXPECT_EQ(testsupport::ReadFile(path), bytes) << "run " << run;
  }
  // How often each list was found depends on the machine's load, so it is
  // reported, not checked.
  RecordProperty("old_list_found", saw_old);
  RecordProperty("new_list_found", saw_new);
  ExpectOnlyHiddenLeftovers(dir.path());
}

// The watcher's way: one subscriber added at the end, then taken out again.
TEST(SubscriberFileCrash, KilledAddOrRemoveLeavesTheOldOrTheNewLines) {
  testsupport::TempDir dir;
  const std::string path = dir / "members.usr";
  std::string base;
  for (int i = 0; i < 400; ++i) base += "reader" + std::to_string(i) + "@example.org\r\n";
  const std::string joined = base + "joiner@example.org\r\n";
  testsupport::WriteFile(path, base);
  TSubscriberFile file(path);

  testsupport::KillHarness harness(4242);
  const int kRuns = 250;
  int saw_base = 0, saw_joined = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Even operations add the subscriber, odd ones take it out again.
    harness.KillDuring([&](long i) {
      if (i % 2 == 0)
        file.Add("joiner@example.org");
      else
        file.Remove("joiner@example.org");
    });
    ASSERT_TRUE(testsupport::Exists(path)) << "run " << run << ": members.usr is gone";
    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_TRUE(bytes == base || bytes == joined) << "run " << run << ": a torn file of " << bytes.size() << " bytes";
    (bytes == base ? saw_base : saw_joined)++;
    // The next change works over whatever a killed one left behind, and
    // gets the lock at once: it died with the killed holder.
    file.SetLockWait(std::chrono::milliseconds(0));
    EXPECT_TRUE(file.Add("probe@example.org"));
    EXPECT_EQ(file.Remove("probe@example.org"), 1);
    EXPECT_EQ(testsupport::ReadFile(path), bytes) << "run " << run;
  }
  // How often each state was found depends on the machine's load, so it is
  // reported, not checked.
  RecordProperty("old_lines_found", saw_base);
  RecordProperty("new_lines_found", saw_joined);
  ExpectOnlyHiddenLeftovers(dir.path());
}
