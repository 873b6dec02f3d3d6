// Penwright's rewrite of members.usr killed at random moments: the file is
// always the old or the new list, whole, and the temporary files a killed
// rewrite leaves behind change nothing for the next load.
#include <dirent.h>
#include <gtest/gtest.h>

#include "newsletter/subscriber_store.h"
#include "platform/files.h"
#include "support/kill_harness.h"
#include "support/test_support.h"

using namespace newsletter;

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

}  // namespace

TEST(SubscriberStoreCrash, KilledRewriteLeavesTheOldOrTheNewList) {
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
  StoreSubscribers(path, old_list);

  testsupport::KillHarness harness(20261212);
  const int kRuns = 250;
  int saw_old = 0, saw_new = 0;
  for (int run = 0; run < kRuns; ++run) {
    harness.KillDuring([&](long i) { StoreSubscribers(path, i % 2 == 0 ? new_list : old_list); });
    ASSERT_TRUE(testsupport::Exists(path)) << "run " << run << ": members.usr is gone";
    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_TRUE(bytes == old_text || bytes == new_text)
        << "run " << run << ": a torn file of " << bytes.size() << " bytes";
    (bytes == old_text ? saw_old : saw_new)++;
    // What a killed rewrite left beside the file is not read as a list.
    const Entries loaded = LoadSubscribers(path);
    EXPECT_TRUE(loaded == old_list || loaded == new_list) << "run " << run;
    EXPECT_EQ(testsupport::ReadFile(path), bytes) << "run " << run;
  }
  // How often each list was found depends on the machine's load, so it is
  // reported, not checked.
  RecordProperty("old_list_found", saw_old);
  RecordProperty("new_list_found", saw_new);
  // Leftovers are hidden temporary files only, never a second list file.
  for (const auto& name : FolderNames(dir.path())) {
    if (name != "members.usr") {
      EXPECT_EQ(name.rfind(".members.usr.", 0), 0u) << name;
    }
  }
}
