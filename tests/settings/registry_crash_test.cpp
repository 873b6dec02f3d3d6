// Two programs write the store at once and one of them dies at a random
// moment: the file must stay sound and every write that returned must be there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>

#include "settings/registry.h"
#include "support/test_support.h"

using settings::TRegistry;

namespace {

const char* kKey = "\\Software\\Penwright\\Options";

// Child body: writes prefix1..prefixN, telling the parent through fd after
// each write has returned.
[[noreturn]] void Writer(const std::string& prefix, int count, int fd) {
  try {
    TRegistry reg;
    reg.OpenKey(kKey, true);
    for (int i = 1; i <= count; ++i) {
      reg.WriteString(prefix + std::to_string(i), std::to_string(i));
      if (fd >= 0 && write(fd, &i, sizeof i) != sizeof i) _exit(2);
    }
    _exit(0);
  } catch (...) {
    _exit(1);
  }
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

}  // namespace

TEST(RegistryCrash, KilledWriterLosesNoReturnedWriteAndLeavesASoundFile) {
  testsupport::SettingsSandbox sandbox;
  const int kCount = 10000;
  std::mt19937 rng(12345);
  std::set<int> confirmed;  // writes of the killed process that returned

  for (int round = 0; round < 4; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string victim_prefix = "Killed" + std::to_string(round) + "_";
    pid_t victim = fork();
    if (victim == 0) {
      close(fds[0]);
      Writer(victim_prefix, kCount, fds[1]);
    }
    close(fds[1]);
    pid_t survivor = fork();
    if (survivor == 0) Writer("Kept" + std::to_string(round) + "_", kCount, -1);

    // Let the victim get a random number of writes in, then kill it.
    int target = std::uniform_int_distribution<int>(1, kCount - 1)(rng);
    int last = 0, got = 0;
    while (got < target && read(fds[0], &last, sizeof last) == sizeof last) ++got;
    kill(victim, SIGKILL);
    confirmed.clear();
    for (int i = 1; i <= last; ++i) confirmed.insert(i);
    // Writes that returned after the count but before the kill are read too.
    while (read(fds[0], &last, sizeof last) == sizeof last) confirmed.insert(last);
    close(fds[0]);
    int status = 0;
    waitpid(victim, &status, 0);
    waitpid(survivor, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the survivor saw an error";

    EXPECT_EQ(IntegrityCheck(TRegistry::DatabasePath()), "ok");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    for (int i : confirmed)
      ASSERT_EQ(reg.ReadString(victim_prefix + std::to_string(i)), std::to_string(i)) << "lost write " << i;
    EXPECT_EQ(reg.ReadString("Kept" + std::to_string(round) + "_" + std::to_string(kCount)),
              std::to_string(kCount));
  }
}
