// The lock around every change of members.usr: who it keeps out, how a
// waiting change behaves, and that it never outlives its holder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "lists/file_lock.h"
#include "lists/subscriber_file.h"
#include "lists/every_change.h"
#include "platform/pump.h"
#include "support/test_support.h"

namespace lists {
namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Counts the pump's runs while a change waits, and can act on a given run.
class CountingPump {
 public:
  explicit CountingPump(std::function<void(int)> on_run = {}) : on_run_(std::move(on_run)) {
    platform::SetMessagePump([this] {
      ++runs_;
      if (on_run_) on_run_(runs_);
    });
  }
  ~CountingPump() { platform::SetMessagePump({}); }
  int runs() const { return runs_; }

 private:
  std::function<void(int)> on_run_;
  int runs_ = 0;
};

// A child process that takes the list's lock through a change of its own
// (it adds holder@x.org) and keeps it until told to go on, or until killed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& members) {
    int held[2], go_on[2];
    if (::pipe(held) != 0 || ::pipe(go_on) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(held[0]);
      ::close(go_on[1]);
      try {
        TSubscriberFile(members).Apply([&](std::string& text, bool) {
          char c = 'h';
          if (::write(held[1], &c, 1) != 1) ::_exit(3);
          if (::read(go_on[0], &c, 1) != 1) ::_exit(4);
          EndLastLine(text);
          text += "holder@x.org\r\n";
          return true;
        });
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    ::close(held[1]);
    ::close(go_on[0]);
    go_on_ = go_on[1];
    char c;
    holding_ = ::read(held[0], &c, 1) == 1;
    ::close(held[0]);
  }
  ~LockHolder() {
    if (pid_ > 0) Kill();
    if (go_on_ >= 0) ::close(go_on_);
  }
  bool holding() const { return holding_; }
  void LetGo() {
    const char c = 'g';
    if (::write(go_on_, &c, 1) != 1) ADD_FAILURE() << "the holder is gone";
  }
  // The holder's exit status once it has finished its change.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_on_ = -1;
  bool holding_ = false;
};

class SubscriberLockTest : public ::testing::Test {
 protected:
  std::string Members() const { return dir / "members.usr"; }
  testsupport::TempDir dir;
};

// Two objects in one program are kept apart as two programs are, whichever
// way each spells the file's name.
TEST_F(SubscriberLockTest, ASecondObjectWaitsForTheFirstWhateverItsSpelling) {
  const std::string spellings[] = {
      Members(),
      dir.path() + "\\members.usr",
      dir.path() + "/MEMBERS.USR",
      dir.path() + "/Members.usr",
  };
  for (const std::string& spelling : spellings) {
    WriteFile(Members(), "a@x.org\r\n");
    TSubscriberFile first(Members());
    TSubscriberFile second(spelling);
    second.SetLockWait(100ms);
    bool refused = false;
    first.Apply([&](std::string& text, bool) {
      try {
        second.Add("second@x.org");
      } catch (const ELockBusy&) {
        refused = true;
      }
      text += "first@x.org\r\n";
      return true;
    });
    EXPECT_TRUE(refused) << spelling;
    EXPECT_EQ(ReadFile(Members()), "a@x.org\r\nfirst@x.org\r\n") << spelling << ": the second change got in";
    // Once the first has let go, the second works over the first one's file.
    EXPECT_TRUE(second.Add("second@x.org")) << spelling;
    EXPECT_EQ(ReadFile(Members()), "a@x.org\r\nfirst@x.org\r\nsecond@x.org\r\n") << spelling;
  }
}

TEST_F(SubscriberLockTest, AWaitingChangeKeepsThePumpRunningAndBuildsOnTheHoldersChange) {
  WriteFile(Members(), "a@x.org\r\n");
  LockHolder holder(Members());
  ASSERT_TRUE(holder.holding());
  // The window's events go on while the change waits; one of them is what
  // lets the other program finish.
  bool let_go = false;
  CountingPump pump([&](int run) {
    if (run == 3) {
      holder.LetGo();
      let_go = true;
    }
  });
  TSubscriberFile mine(Members());
  mine.SetLockWait(30s);  // never reached: the holder lets go at the third run
  EXPECT_TRUE(mine.Add("mine@x.org"));
  EXPECT_TRUE(let_go) << "the change did not wait for the holder";
  if (!let_go) holder.LetGo();
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(ReadFile(Members()), "a@x.org\r\nholder@x.org\r\nmine@x.org\r\n");
}

// A program working through a burst of changes lets go of the lock and
// takes it straight back; a change waiting in the other program still gets
// its turn at the next let-go, long before its wait runs out.
TEST_F(SubscriberLockTest, AChangerThatComesStraightBackDoesNotStarveAWaiter) {
  WriteFile(Members(), "a@x.org\r\n");
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t busy = ::fork();
  ASSERT_GE(busy, 0);
  if (busy == 0) {
    TSubscriberFile file(Members());
    for (int i = 0; i < 20000; ++i) {
      // A slow disk: each change holds the lock for 5 ms.
      file.Apply([&](std::string&, bool) {
        if (i == 0 && ::write(started[1], "s", 1) != 1) ::_exit(3);
        std::this_thread::sleep_for(5ms);
        return false;
      });
    }
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(started[0], &c, 1), 1);
  ::close(started[0]);
  ::close(started[1]);
  TSubscriberFile mine(Members());
  mine.SetLockWait(2s);
  int done = 0;
  try {
    for (; done < 20; ++done) {
      if (done % 2 == 0) {
        mine.Add("w@x.org");
      } else {
        mine.Remove("w@x.org");
      }
    }
  } catch (const ELockBusy&) {
  }
  ::kill(busy, SIGKILL);
  ::waitpid(busy, nullptr, 0);
  EXPECT_EQ(done, 20) << "change " << done << " waited in vain";
  EXPECT_EQ(ReadFile(Members()), "a@x.org\r\n");
}

using lists_test::kUnsorted;

TEST_F(SubscriberLockTest, AHolderThatDoesNotLetGoIsReportedAndNothingChanges) {
  WriteFile(Members(), kUnsorted);
  LockHolder holder(Members());
  ASSERT_TRUE(holder.holding());
  for (const lists_test::NamedEdit& change : lists_test::kEveryEdit) {
    CountingPump pump;
    TSubscriberFile file(Members());
    file.SetLockWait(50ms);
    try {
      change.apply(file);
      ADD_FAILURE() << change.what << ": changed the file under another holder's lock";
    } catch (const ELockBusy& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(Members()), std::string::npos) << message;
      EXPECT_NE(message.find("Nothing was changed"), std::string::npos) << message;
    }
    EXPECT_GT(pump.runs(), 0) << change.what;
    EXPECT_EQ(ReadFile(Members()), kUnsorted) << change.what;
  }
}

// However its holder ends, the lock ends with it: a killed program never
// leaves a lock that keeps the other one out. A change that does not wait
// at all shows that.
TEST_F(SubscriberLockTest, TheLockDiesWithAKilledHolder) {
  for (const lists_test::NamedEdit& change : lists_test::kEveryEdit) {
    WriteFile(Members(), kUnsorted);
    {
      LockHolder holder(Members());
      ASSERT_TRUE(holder.holding()) << change.what;
      holder.Kill();
    }
    TSubscriberFile file(Members());
    file.SetLockWait(0ms);
    EXPECT_NO_THROW(change.apply(file)) << change.what;
    EXPECT_NE(ReadFile(Members()), kUnsorted) << change.what << ": the file was not rewritten";
  }
}

// The lock file is beside the data, never in it: whatever a leftover one
// holds is not read as subscribers, and no change empties or removes it.
TEST_F(SubscriberLockTest, ALeftoverLockFileIsNeitherReadNorTouched) {
  const std::string lock_file = dir / "members.lck";
  WriteFile(lock_file, "intruder@x.org\r\n");
  WriteFile(Members(), kUnsorted);
  for (const lists_test::NamedEdit& change : lists_test::kEveryEdit) {
    TSubscriberFile file(Members());
    change.apply(file);
    for (const std::string& entry : file.Read()) EXPECT_NE(entry, "intruder@x.org") << change.what;
    EXPECT_EQ(ReadFile(lock_file), "intruder@x.org\r\n") << change.what;
  }
}

// A list whose folder is gone: reading changes need no lock and leave no
// trace, writing ones raise as before and create nothing.
TEST_F(SubscriberLockTest, AMissingFolderGetsNoLockFile) {
  const std::string folder = dir / "gone";
  TSubscriberFile file(folder + "/members.usr");
  EXPECT_TRUE(file.Load().empty());
  EXPECT_EQ(file.Remove("a@x.org"), 0);
  file.Append({});
  EXPECT_THROW(file.Add("a@x.org"), platform::EInOutError);
  EXPECT_THROW(file.Store({"a@x.org"}), platform::EInOutError);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace lists
