/*
 * Checks the log file writer: each Append adds the text with CRLF, and a line that would take the
 * file past its size limit first moves the file to the old-log path, replacing what was there. The
 * fixture gives both paths with backslashes, as the data layout does, and a 40-byte limit so each
 * case can be traced by hand. Further tests cover an over-long line, a name differing only in
 * capitals, no path, a full disk and an old-log path that is blocked.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/exceptions.h"
#include "support/test_support.h"
#include "watcher/log_file.h"

namespace watcher {
namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

struct LogFileTest : ::testing::Test {
  testsupport::TempDir dir;
  TLogFile log;
  LogFileTest() {
    // The paths as the data layout gives them: backslashes, other capitals.
    log.SetPaths(dir.path() + "\\sifter.log", dir.path() + "\\sifter.log.1");
    // Forty bytes: 29 earlier bytes plus the 11 of "123456789\r\n" make exactly 40, so the line
    // stays in the log; 30 plus 11 make 41, so the log moves aside first.
    log.SetMaxSize(40);
  }
  std::string Log() const { return dir / "sifter.log"; }
  std::string Old() const { return dir / "sifter.log.1"; }
};

TEST_F(LogFileTest, LinesAreAppendedAndTheFullLogMovesAside) {
  const struct {
    const char* what;
    const char* log_before;  // nullptr: no file
    const char* old_before;
    const char* log_after;
    const char* old_after;  // nullptr: no file
  } cases[] = {
      {"no log yet", nullptr, nullptr, "123456789\r\n", nullptr},
      {"earlier lines stay", "earlier\r\n", nullptr, "earlier\r\n123456789\r\n", nullptr},
      {"a line that fills the log to its limit stays in it",
       "29 bytes of earlier lines...\n", nullptr, "29 bytes of earlier lines...\n123456789\r\n", nullptr},
      {"a line that would take it past moves it aside first",
       "30 bytes of earlier lines....\n", "older still\r\n", "123456789\r\n", "30 bytes of earlier lines....\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Log());
    std::filesystem::remove(Old());
    if (c.log_before) WriteFile(Log(), c.log_before);
    if (c.old_before) WriteFile(Old(), c.old_before);
    log.Append("123456789");
    EXPECT_EQ(ReadFile(Log()), c.log_after) << c.what;
    if (c.old_after)
      EXPECT_EQ(ReadFile(Old()), c.old_after) << c.what;
    else
      EXPECT_FALSE(Exists(Old())) << c.what;
  }
}

TEST_F(LogFileTest, ALineLongerThanTheLimitStillGoesIntoAnEmptyLog) {
  // The 102 bytes pass the limit, but the log is empty and gets the line whole; "next" then finds
  // it over the limit and moves it aside.
  log.Append(std::string(100, 'x'));
  log.Append("next");
  EXPECT_EQ(ReadFile(Old()), std::string(100, 'x') + "\r\n");
  EXPECT_EQ(ReadFile(Log()), "next\r\n");
}

TEST_F(LogFileTest, ALogWithOtherCapitalsIsTheSameLog) {
  WriteFile(dir / "Sifter.LOG", "earlier\r\n");
  log.Append("now");
  EXPECT_EQ(ReadFile(dir / "Sifter.LOG"), "earlier\r\nnow\r\n");
  EXPECT_FALSE(Exists(Log()));
}

TEST_F(LogFileTest, NoPathKeepsNoFile) {
  log.SetPaths("", "");
  EXPECT_NO_THROW(log.Append("on screen only"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A full disk in the middle of a line: the part that was written is taken
// out again, so the next line written does not join a broken one.
TEST_F(LogFileTest, AFullDiskLeavesNoHalfLine) {
  WriteFile(Log(), "earlier\r\n");
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
  // test process.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lower = old_limit;
  // "earlier\r\n" is 9 bytes, so 5 bytes remain for the 18 of "a line of twenty\r\n".
  lower.rlim_cur = 14;  // room for five more bytes
  ::setrlimit(RLIMIT_FSIZE, &lower);
  EXPECT_THROW(log.Append("a line of twenty"), platform::EInOutError);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(ReadFile(Log()), "earlier\r\n");
  log.Append("later");
  EXPECT_EQ(ReadFile(Log()), "earlier\r\nlater\r\n");
}

TEST_F(LogFileTest, ALogThatCannotMoveAsideStillGetsTheLine) {
  WriteFile(Log(), std::string(39, 'x'));
  // A non-empty folder at the old-log path makes the move fail; Append still adds the line, past
  // the limit, and then throws.
  std::filesystem::create_directories(dir / "sifter.log.1/in the way");
  EXPECT_THROW(log.Append("kept"), platform::EInOutError);
  EXPECT_EQ(ReadFile(Log()), std::string(39, 'x') + "kept\r\n");
}

}  // namespace
}  // namespace watcher
