// The watch lock in one process: two objects exclude each other as two
// programs do (the lock belongs to the open file, not to the process), the
// one refused learns who holds it, and letting go lets the next one in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"
#include "watcher/watch_lock.h"

namespace watcher {
namespace {

TEST(WatchLock, OneHolderAtATimeAndTheRefusedOneKnowsWho) {
  testsupport::TempDir dir;
  const std::string path = dir / "sifter.lck";
  const std::string pid = std::to_string(::getpid());
  TWatchLock service, window;
  ASSERT_TRUE(service.Take(path, "the service"));
  EXPECT_TRUE(service.Held());
  EXPECT_TRUE(service.Take(path, "the service")) << "taking it again while held";

  EXPECT_FALSE(window.Take(path, "the window"));
  EXPECT_FALSE(window.Held());
  EXPECT_NE(window.Refusal().find("Another sifter (the service, process " + pid + ")"), std::string::npos)
      << window.Refusal();

  service.Release();
  ASSERT_TRUE(window.Take(path, "the window"));
  EXPECT_TRUE(window.Refusal().empty());
  // The new holder's words alone, not the end of the longer old ones.
  EXPECT_EQ(testsupport::ReadFile(path), "the window, process " + pid + "\n");
  EXPECT_FALSE(service.Take(path, "the service"));
}

// Where no lock file can be made no other sifter can hold one either: the
// watching goes on (and the cycle reports what fails), rather than never.
TEST(WatchLock, NoLockFileIsNoRefusal) {
  testsupport::TempDir dir;
  TWatchLock lock;
  EXPECT_TRUE(lock.Take(dir / "missing folder/sifter.lck", "the window"));
  EXPECT_FALSE(lock.Held());
  EXPECT_TRUE(lock.Refusal().empty());
}

}  // namespace
}  // namespace watcher
