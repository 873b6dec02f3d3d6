/*
 * Tests the platform layer: numbered message texts, strict string-to-int conversion, UTF-8-aware
 * cutting, ASCII-only case rules, memory and file streams, paths resolved regardless of case,
 * atomic file replacement, temporary files, and opening documents or programs through the shell.
 * Tests that touch disk make their own TempDir, so none leaves files for another. The last test
 * swaps PATH for a folder of its own around each call and puts the saved value back right after,
 * so later tests see the usual PATH.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "support/test_support.h"

using namespace platform;
using testsupport::TempDir;

TEST(Messages, NumberWithoutTextReadsErrorHashNumber) {
  // A number present in the table gives its text; any other number falls back to "Error #" and the
  // number, as 99002 shows.
  constexpr NumberedText kTable[] = {{99001, "A registered text"}};
  EXPECT_EQ(LoadStr(kTable, 99001), "A registered text");
  EXPECT_EQ(LoadStr(kTable, 99002), "Error #99002");
}

// A number given two texts would show only the first: tables refuse it.
constexpr NumberedText kNumberTwice[] = {{1, "one"}, {2, "two"}, {1, "again"}};
// Checked at compile time, so UniqueNumbers must be usable in a constant expression; the build
// stops if it ever accepts the table with 1 twice.
static_assert(!UniqueNumbers(kNumberTwice));

TEST(Conversion, StrToInt) {
  EXPECT_EQ(StrToInt("120"), 120);
  // Blanks around the number are allowed.
  EXPECT_EQ(StrToInt(" -5 "), -5);
  // Each is refused: empty, not digits, digits with trailing letters, a decimal, a value past the
  // int range (2147483647), and a sign alone.
  for (const char* bad : {"", "ten", "12a", "1.5", "99999999999", "-"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
}

TEST(Text, CutShortStringNeverSplitsAUtf8Sequence) {
  std::string s(254, 'a');
  s += "\xC3\xA9";  // é straddles the 255th byte
  // Worked case: 254 'a' plus the two bytes of é make 256; a cut at 255 would keep only the lead
  // byte 0xC3, so the whole sequence goes and 254 bytes remain.
  EXPECT_EQ(CutShortString(s, 255), std::string(254, 'a'));
  EXPECT_EQ(CutShortString("short"), "short");
  // With no limit given, 255 bytes is the cut, so 300 'x' become 255.
  EXPECT_EQ(CutShortString(std::string(300, 'x')).size(), 255u);
}

TEST(Text, AsciiCaseOnly) {
  // Only the letters a to z change; the bytes of é stay as they are.
  EXPECT_EQ(UpperCaseAscii("subscribe \xC3\xA9"), "SUBSCRIBE \xC3\xA9");
  EXPECT_TRUE(SameTextAscii("SysTray", "Systray"));
  // The comparison covers the whole length, so a prefix is not a match.
  EXPECT_FALSE(SameTextAscii("To", "Toxic"));
}

TEST(Streams, MemoryAndFileKeepPositionAndSize) {
  TMemoryStream m;
  m.WriteString("hello world");
  EXPECT_EQ(m.Size(), 11);
  // Writing leaves the position at the end.
  EXPECT_EQ(m.Position(), 11);
  m.SetPosition(6);
  char buf[16] = {};
  // Read returns what it could read: from position 6 of 11 that is 5 bytes; buf was zeroed, so it
  // ends as a C string.
  EXPECT_EQ(m.Read(buf, 16), 5);
  EXPECT_STREQ(buf, "world");
  // At the end of the data Read returns 0 rather than throwing.
  EXPECT_EQ(m.Read(buf, 1), 0);

  TempDir dir;
  {
    TFileStream f(dir / "s.bin", FileMode::Create);
    m.SetPosition(0);
    // The source position is reset first; with a count of 0 the call copies all 11 bytes.
    f.CopyFrom(m, 0);
    EXPECT_EQ(f.Size(), 11);
    // Seeking back 5 from the end of 11 bytes lands on 6.
    f.Seek(-5, SeekOrigin::End);
    EXPECT_EQ(f.Position(), 6);
  }
  EXPECT_EQ(ReadFileBytes(dir / "s.bin"), "hello world");
  // Opening a missing file for reading throws EInOutError.
  EXPECT_THROW(TFileStream(dir / "missing", FileMode::OpenRead), EInOutError);
}

TEST(Files, PathsResolveWithoutRegardToCase) {
  TempDir dir;
  testsupport::WriteFile(dir / "Mailing Lists/News/SubReply.txt", "hi");
  // Backslashes become slashes and each part takes its spelling on disk.
  EXPECT_EQ(NativePath(dir.path() + "\\mailing lists\\news\\subreply.txt"),
            dir / "Mailing Lists/News/SubReply.txt");
  EXPECT_TRUE(FileExists(dir.path() + "/MAILING LISTS/news/SUBREPLY.TXT"));
  // A file still to be made keeps its spelling, under the folder's real name.
  EXPECT_EQ(NativePath(dir.path() + "/mailing lists/news/members.usr"), dir / "Mailing Lists/News/members.usr");
  // From the first missing folder on, the path is kept as given.
  EXPECT_EQ(NativePath(dir.path() + "/nothere/Sub"), dir / "nothere/Sub");
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  TempDir dir;
  std::string target = dir / "members.usr";
  testsupport::WriteFile(target, "old\r\n");
  // The mode is set before the write so the test can check that the replacement keeps 0640.
  chmod(target.c_str(), 0640);
  WriteFileAtomic(target, "new\r\n");
  EXPECT_EQ(testsupport::ReadFile(target), "new\r\n");
  struct stat st;
  stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  // Only members.usr is left in the folder, so no temporary file stays beside it.
  EXPECT_EQ(files, 1);
  // Missing parent folders are not created; the write throws instead.
  EXPECT_THROW(WriteFileAtomic(dir / "no/such/folder/f", "x"), EInOutError);
}

TEST(Files, TempFilesAreUnique) {
  std::string a = MakeTempFile("ms"), b = MakeTempFile("ms");
  EXPECT_NE(a, b);
  EXPECT_TRUE(FileExists(a));
  // MakeTempFile creates real files, so both are deleted here.
  DeleteFile(a);
  DeleteFile(b);
}

TEST(Shell, ResolvesNotepadAndPrograms) {
  TempDir dir;
  ShellLaunch l;
  // The editor gets header.txt, created when missing.
  ASSERT_TRUE(ResolveShellOpen("notepad", dir.path() + "\\header", dir.path() + "\\", l));
  EXPECT_EQ(l.program, "xdg-open");
  ASSERT_EQ(l.arguments.size(), 1u);
  EXPECT_EQ(l.arguments[0], dir / "header.txt");
  EXPECT_TRUE(testsupport::Exists(dir / "header.txt"));

  testsupport::WriteFile(dir / "penwright", "#!/bin/sh\n");
  chmod((dir / "penwright").c_str(), 0755);
  // Asked for penwright.exe, it finds the executable penwright in the given folder and uses that
  // folder as the working folder.
  ASSERT_TRUE(ResolveShellOpen(dir / "penwright.exe", "", dir.path(), l));
  EXPECT_EQ(l.program, dir / "penwright");
  EXPECT_EQ(l.folder, dir.path());
  EXPECT_FALSE(ResolveShellOpen("NoSuchProgramAnywhere", "", "", l));
  EXPECT_EQ(OpenWithShell("NoSuchProgramAnywhere", "", "", 1), 2);
}

// A document opens through xdg-open. When the desktop has no program for it
// xdg-open ends at once with a failure, and the caller must learn of it (the
// window says so); a program that keeps running has opened it.
TEST(Shell, LearnsWhenTheDesktopHasNoProgramForAFile) {
  // One way xdg-open can behave, and what OpenWithShell must report for it.
  struct Case {
    const char* what;
    const char* xdg_open;  // the script standing in for xdg-open; null: none on PATH
    int expected;
  };
  const Case cases[] = {
      {"opened, xdg-open ends well", "exit 0", 42},
      {"no program for the file", "echo 'no method available' >&2; exit 3", kNoProgram},
      {"the program failed", "exit 4", kNoProgram},
      {"still running after the watch", "/bin/sleep 3", 42},
      {"no xdg-open at all", nullptr, kNoProgram},
  };
  const char* old_path = std::getenv("PATH");
  // Copied into a string before any setenv, since setenv may invalidate the pointer getenv
  // returned.
  const std::string saved = old_path ? old_path : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testsupport::WriteFile(dir / "letter.txt", "hello\n");
    // The empty .keep file makes the bin folder exist even in the case with no xdg-open script.
    testsupport::WriteFile(dir / "bin/.keep", "");
    if (c.xdg_open) {
      testsupport::WriteFile(dir / "bin/xdg-open", std::string("#!/bin/sh\n") + c.xdg_open + "\n");
      chmod((dir / "bin/xdg-open").c_str(), 0755);
    }
    // PATH holds only the case's bin folder, so the script written above is the only xdg-open
    // found, and in the last case there is none.
    setenv("PATH", (dir / "bin").c_str(), 1);
    const int result = OpenWithShell(dir / "letter.txt", "", "", 1);
    // Restored right after the call, before the expectation, so later cases and tests see the
    // usual PATH.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(result, c.expected);
  }
  // With PATH restored, a missing program still gives kFileNotFound, a value apart from
  // kNoProgram.
  EXPECT_EQ(OpenWithShell("NoSuchProgramAnywhere", "", "", 1), kFileNotFound);
}
