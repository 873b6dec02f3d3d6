/*
 * Checks the subscriber-file helpers against small files, each case in a fresh temporary folder.
 * AppendSubscriber adds the address as a CR LF line unless some line already equals it when
 * capitals are ignored. RemoveSubscriber drops every line exactly equal to the address and writes
 * the rest back with CR LF endings. LogLine puts a time stamp in front of a text. Each table row
 * writes its "before" bytes, calls the helper once, then compares the return value and the whole
 * file byte for byte.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/exceptions.h"
#include "support/test_support.h"
#include "watcher/log_line.h"
#include "watcher/subscriber_file.h"

namespace watcher {
namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using namespace std::string_literals;

// One append row. A null before writes no members.usr at all, while "" writes an empty file: the
// two are separate rows.
struct AppendCase {
  const char* what;
  const char* before;  // nullptr: no file
  const char* address;
  bool added;
  const char* after;
};

TEST(SubscriberFile, AppendOnlyNewAddresses) {
  const AppendCase cases[] = {
      {"no file yet", nullptr, "a@x.org", true, "a@x.org\r\n"},
      {"new address", "b@x.org\r\n", "a@x.org", true, "b@x.org\r\na@x.org\r\n"},
      {"present with other capitals", "B@X.org\r\n", "b@x.ORG", false, "B@X.org\r\n"},
      {"present on a LF-ended line", "c@x.org\nb@x.org\n", "b@x.org", false, "c@x.org\nb@x.org\n"},
      {"last line without line end", "b@x.org", "a@x.org", true, "b@x.org\r\na@x.org\r\n"},
      {"last line ended by a lone CR", "b@x.org\r", "a@x.org", true, "b@x.org\ra@x.org\r\n"},
      {"a longer address is not a match", "a@x.org.uk\r\n", "a@x.org", true, "a@x.org.uk\r\na@x.org\r\n"},
      {"empty file", "", "a@x.org", true, "a@x.org\r\n"},
  };
  for (const AppendCase& c : cases) {
    // A new folder per row, so no row's file or leftover can affect the next one.
    TempDir dir;
    std::string members = dir / "members.usr";
    if (c.before) WriteFile(members, c.before);
    // added is false only when the address is already there; the file must then keep its bytes, LF
    // or CR line ends included.
    EXPECT_EQ(AppendSubscriber(members, c.address), c.added) << c.what;
    EXPECT_EQ(ReadFile(members), c.after) << c.what;
  }
}

// The file on disk is Members.USR, but the path names members.usr after a backslash separator. The
// append must land in the existing file and must not create a second one, as the last check shows.
TEST(SubscriberFile, AppendFindsTheFileWhateverItsCapitals) {
  TempDir dir;
  WriteFile(dir / "Members.USR", "b@x.org\r\n");
  EXPECT_TRUE(AppendSubscriber(dir.path() + "\\members.usr", "a@x.org"));
  EXPECT_EQ(ReadFile(dir / "Members.USR"), "b@x.org\r\na@x.org\r\n");
  EXPECT_FALSE(Exists(dir / "members.usr"));
}

// A missing parent folder is not created: the call raises.
TEST(SubscriberFile, AppendIntoAMissingFolderRaises) {
  TempDir dir;
  EXPECT_THROW(AppendSubscriber(dir / "no such list/members.usr", "a@x.org"), platform::EInOutError);
}

// before and after are std::string so that the "s" literals keep their embedded NUL; a const char*
// would end at it.
struct RemoveCase {
  const char* what;
  std::string before;
  const char* address;
  int removed;
  std::string after;
};

// Equality is exact here, unlike in append: capitals and blanks count. removed is the number of
// lines taken out, two for the duplicates row.
TEST(SubscriberFile, RemoveEveryExactlyEqualLine) {
  const RemoveCase cases[] = {
      {"duplicates go together", "a@x.org\r\nb@x.org\r\na@x.org\r\n", "a@x.org", 2, "b@x.org\r\n"},
      {"other capitals stay", "A@x.org\r\nb@x.org\r\n", "a@x.org", 0, "A@x.org\r\nb@x.org\r\n"},
      {"blanks count", " a@x.org\r\na@x.org \r\n", "a@x.org", 0, " a@x.org\r\na@x.org \r\n"},
      {"not a subscriber", "b@x.org\r\n", "a@x.org", 0, "b@x.org\r\n"},
      {"last line without line end", "b@x.org\r\na@x.org", "a@x.org", 1, "b@x.org\r\n"},
      {"other line ends become CR LF", "b@x.org\nc@x.org\ra@x.org\n", "a@x.org", 1, "b@x.org\r\nc@x.org\r\n"},
      // A stray NUL must not cut off the subscribers behind it.
      {"NUL inside the file", "b@x.org\r\nc@\0x.org\r\nd@x.org\r\n"s, "b@x.org", 1,
       "c@\0x.org\r\nd@x.org\r\n"s},
  };
  for (const RemoveCase& c : cases) {
    TempDir dir;
    WriteFile(dir / "members.usr", c.before);
    // The folder is given with a trailing backslash here and without one in the later tests; both
    // forms must reach members.usr.
    EXPECT_EQ(RemoveSubscriber(dir.path() + "\\", c.address), c.removed) << c.what;
    EXPECT_EQ(ReadFile(dir / "members.usr"), c.after) << c.what;
    // A finished removal leaves no members.tmp behind.
    EXPECT_FALSE(Exists(dir / "members.tmp")) << c.what;
  }
}

TEST(SubscriberFile, RemovalKeepsTheFilePermissions) {
  TempDir dir;
  WriteFile(dir / "members.usr", "a@x.org\r\nb@x.org\r\n");
  // Mode 0600 is set before the rewrite; masking with 0777 drops the file-type bits from st_mode
  // before comparing.
  ASSERT_EQ(::chmod((dir / "members.usr").c_str(), 0600), 0);
  RemoveSubscriber(dir.path(), "a@x.org");
  struct stat st;
  ASSERT_EQ(::stat((dir / "members.usr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A leftover members.tmp without a members.usr gives 0 removed, creates no members.usr, and the
// leftover is cleared.
TEST(SubscriberFile, RemoveWithoutAFileLeavesNoFile) {
  TempDir dir;
  WriteFile(dir / "members.tmp", "left over from a crash\r\n");
  EXPECT_EQ(RemoveSubscriber(dir.path(), "a@x.org"), 0);
  EXPECT_FALSE(Exists(dir / "members.usr"));
  EXPECT_FALSE(Exists(dir / "members.tmp"));
}

TEST(SubscriberFile, FailedRemovalKeepsTheSubscribers) {
  // members.tmp cannot be created in a folder without write permission; the
  // old file must stay as it was. (Root ignores permissions, so a folder named
  // members.tmp blocks the file instead.)
  TempDir dir;
  WriteFile(dir / "members.usr", "a@x.org\r\nb@x.org\r\n");
  // A folder of that name makes the temporary file impossible to create, whatever the user's
  // rights.
  ASSERT_EQ(::mkdir((dir / "members.tmp").c_str(), 0755), 0);
  EXPECT_THROW(RemoveSubscriber(dir.path(), "a@x.org"), platform::EInOutError);
  // The failed removal must not touch the old file.
  EXPECT_EQ(ReadFile(dir / "members.usr"), "a@x.org\r\nb@x.org\r\n");
}

TEST(LogLine, TimeInFrontOfTheText) {
  std::tm t{};
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 9;
  // Each field is zero-padded to two digits (7, 5, 9 gives 07:05:09). The text follows unchanged,
  // so its own leading blank is the separator.
  EXPECT_EQ(LogLine(t, " Started Sifting"), "07:05:09 Started Sifting");
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 58;
  EXPECT_EQ(LogLine(t, " ADD - a@x.org added to list"), "23:59:58 ADD - a@x.org added to list");
}

}  // namespace
}  // namespace watcher
