// The subscriber file rules, the same for both programs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "lists/subscriber_file.h"
#include "lists/every_change.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

namespace lists {
namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;
using namespace std::string_literals;

using lists_test::kEveryEdit;
using lists_test::kUnsorted;
using lists_test::NamedEdit;

class SubscriberFileTest : public ::testing::Test {
 protected:
  std::string Members() const { return dir / "members.usr"; }
  // The folder's files but the list's lock file, which holds no data and
  // stays once made.
  std::vector<std::string> FolderNames() const {
    // The lock file is left out, so an empty result or just members.usr means no temporary file
    // was left behind.
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
      if (e.path().filename() != "members.lck") names.push_back(e.path().filename().string());
    }
    return names;
  }
  testsupport::TempDir dir;
};

// Bob and bob differ only in capitals, so only the first spelling, Bob, is kept; the sorted,
// deduplicated list is then written back.
TEST_F(SubscriberFileTest, LoadSortsDropsCaseDuplicatesKeepingTheFirstAndRewrites) {
  WriteFile(Members(), "zoe@example.org\r\nBob@example.org\r\nbob@example.org\r\n");
  EXPECT_EQ(TSubscriberFile(Members()).Load(), (Entries{"Bob@example.org", "zoe@example.org"}));
  EXPECT_EQ(ReadFile(Members()), "Bob@example.org\r\nzoe@example.org\r\n");
}

// LF, lone CR and a missing final line end each give the same two lines, sorted; the file is
// written back with CR LF.
TEST_F(SubscriberFileTest, LineEndsOfEveryKindLoadAlikeAndAreRewrittenAsCrLf) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"lone LF", "b@x.org\na@x.org\n"},
      {"lone CR", "b@x.org\ra@x.org\r"},
      {"no final line end", "b@x.org\r\na@x.org"},
  };
  for (const Case& c : cases) {
    WriteFile(Members(), c.bytes);
    EXPECT_EQ(TSubscriberFile(Members()).Load(), (Entries{"a@x.org", "b@x.org"})) << c.name;
    EXPECT_EQ(ReadFile(Members()), "a@x.org\r\nb@x.org\r\n") << c.name;
  }
}

// Neither Load nor Read creates a missing file; both give an empty list.
TEST_F(SubscriberFileTest, MissingFileLoadsEmptyAndIsNotCreated) {
  EXPECT_TRUE(TSubscriberFile(Members()).Load().empty());
  EXPECT_TRUE(TSubscriberFile(Members()).Read().empty());
  EXPECT_FALSE(Exists(Members()));
}

// Store writes entries in the given order without sorting; the empty entry becomes a blank line.
TEST_F(SubscriberFileTest, StoreReplacesTheFileAndLeavesNoTemporaryFileBehind) {
  WriteFile(Members(), "old@x.org\r\n");
  TSubscriberFile(Members()).Store({"b@x.org", "a@x.org", ""});
  EXPECT_EQ(ReadFile(Members()), "b@x.org\r\na@x.org\r\n\r\n");  // order as given
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"members.usr"});
}

// With a folder at the target path the final rename fails: EInOutError, the folder stays, and no
// temporary file remains.
TEST_F(SubscriberFileTest, StoreThatCannotReplaceTheFileRaisesAndLeavesNoTemporaryFile) {
  // A folder where the file should be cannot be replaced by a rename.
  std::filesystem::create_directories(Members());
  EXPECT_THROW(TSubscriberFile(Members()).Store({"a@x.org"}), platform::EInOutError);
  EXPECT_TRUE(std::filesystem::is_directory(Members()));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"members.usr"});
}

TEST_F(SubscriberFileTest, BackupAndRestoreKeepDuplicatesInSortedOrder) {
  // The backup path uses backslashes; the file turns up under the "Backup of Subscribers" folder,
  // so WriteBackup maps them to folders and creates the missing one.
  const std::string backup = dir.path() + "\\Backup of Subscribers\\News.nwb";
  Entries restored;
  // With no backup yet, ReadBackup returns false.
  EXPECT_FALSE(ReadBackup(backup, restored));
  WriteBackup(backup, {"b@x.org", "a@x.org", "b@x.org"});
  EXPECT_EQ(ReadFile(dir / "Backup of Subscribers/News.nwb"), "b@x.org\r\na@x.org\r\nb@x.org\r\n");
  ASSERT_TRUE(ReadBackup(backup, restored));
  // The backup keeps the given order and the duplicate; reading it back sorts but keeps both b
  // lines.
  EXPECT_EQ(restored, (Entries{"a@x.org", "b@x.org", "b@x.org"}));
}

// A match is a whole line compared without regard to capitals; a new address is appended with CR
// LF, after first ending an unterminated last line; a lone CR already counts as a line end; when
// nothing is added the file keeps its bytes, LF endings included.
TEST_F(SubscriberFileTest, AddOnlyNewAddresses) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    const char* address;
    bool added;
    const char* after;
  };
  const Case cases[] = {
      {"no file yet", nullptr, "a@x.org", true, "a@x.org\r\n"},
      {"new address", "b@x.org\r\n", "a@x.org", true, "b@x.org\r\na@x.org\r\n"},
      {"present with other capitals", "B@X.org\r\n", "b@x.ORG", false, "B@X.org\r\n"},
      {"present on a LF-ended line", "c@x.org\nb@x.org\n", "b@x.org", false, "c@x.org\nb@x.org\n"},
      {"last line without line end", "b@x.org", "a@x.org", true, "b@x.org\r\na@x.org\r\n"},
      {"last line ended by a lone CR", "b@x.org\r", "a@x.org", true, "b@x.org\ra@x.org\r\n"},
      {"a longer address is not a match", "a@x.org.uk\r\n", "a@x.org", true, "a@x.org.uk\r\na@x.org\r\n"},
      {"empty file", "", "a@x.org", true, "a@x.org\r\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Members());
    if (c.before) WriteFile(Members(), c.before);
    EXPECT_EQ(TSubscriberFile(Members()).Add(c.address), c.added) << c.what;
    EXPECT_EQ(ReadFile(Members()), c.after) << c.what;
  }
}

// The backslash path in lower case still finds Members.USR and appends to it instead of creating
// members.usr.
TEST_F(SubscriberFileTest, AddFindsTheFileWhateverItsCapitals) {
  WriteFile(dir / "Members.USR", "b@x.org\r\n");
  EXPECT_TRUE(TSubscriberFile(dir.path() + "\\members.usr").Add("a@x.org"));
  EXPECT_EQ(ReadFile(dir / "Members.USR"), "b@x.org\r\na@x.org\r\n");
  EXPECT_FALSE(Exists(Members()));
}

TEST_F(SubscriberFileTest, AddIntoAMissingFolderRaises) {
  // Add does not create a missing list folder; it throws EInOutError.
  EXPECT_THROW(TSubscriberFile(dir / "no such list/members.usr").Add("a@x.org"), platform::EInOutError);
}

TEST_F(SubscriberFileTest, AppendPutsEveryAddressOnALineOfItsOwn) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    Entries addresses;
    const char* after;  // nullptr: no file
  };
  const Case cases[] = {
      {"last line without line end", "zoe@example.org", {"jane@example.org", "bob@example.org"},
       "zoe@example.org\r\njane@example.org\r\nbob@example.org\r\n"},
      {"present addresses too", "a@x.org\r\n", {"A@x.org"}, "a@x.org\r\nA@x.org\r\n"},
      {"no file yet", nullptr, {"a@x.org"}, "a@x.org\r\n"},
      {"nothing to append creates nothing", nullptr, {}, nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Members());
    if (c.before) WriteFile(Members(), c.before);
    TSubscriberFile(Members()).Append(c.addresses);
    if (c.after) {
      EXPECT_EQ(ReadFile(Members()), c.after) << c.what;
    } else {
      EXPECT_FALSE(Exists(Members())) << c.what;
    }
  }
}

// Whoever Add refuses as already subscribed is taken out by Remove: an
// unsubscriber whose mail spells the address with other capitals than the
// list does must not go on receiving the newsletter.
TEST_F(SubscriberFileTest, RemoveEveryLineNamingTheSubscriber) {
  // Whole lines are matched without regard to capitals, so surrounding blanks make another
  // address; the count of removed lines is returned, and the rewrite ends every line with CR LF.
  struct Case {
    const char* what;
    const char* before;
    const char* address;
    int removed;
    const char* after;
  };
  const Case cases[] = {
      {"duplicates go together", "a@x.org\r\nb@x.org\r\na@x.org\r\n", "a@x.org", 2, "b@x.org\r\n"},
      {"other capitals go too", "A@x.org\r\nb@x.org\r\na@X.ORG\r\n", "a@x.org", 2, "b@x.org\r\n"},
      {"blanks count", " a@x.org\r\na@x.org \r\n", "a@x.org", 0, " a@x.org\r\na@x.org \r\n"},
      {"not a subscriber", "b@x.org\r\n", "a@x.org", 0, "b@x.org\r\n"},
      {"last line without line end", "b@x.org\r\na@x.org", "a@x.org", 1, "b@x.org\r\n"},
      {"other line ends become CR LF", "b@x.org\nc@x.org\ra@x.org\n", "a@x.org", 1, "b@x.org\r\nc@x.org\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile(Members(), c.before);
    // The path is given with a backslash and still names members.usr in the folder.
    EXPECT_EQ(TSubscriberFile(dir.path() + "\\members.usr").Remove(c.address), c.removed) << c.what;
    EXPECT_EQ(ReadFile(Members()), c.after) << c.what;
    // No temporary file is left after any case.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"members.usr"}) << c.what;
  }
}

TEST_F(SubscriberFileTest, RemoveWithoutAFileLeavesNoFile) {
  // Removing from no file returns 0 and creates neither the list nor anything else the helper
  // lists.
  EXPECT_EQ(TSubscriberFile(Members()).Remove("a@x.org"), 0);
  EXPECT_FALSE(Exists(Members()));
  EXPECT_TRUE(FolderNames().empty());
}

// A NUL byte is no text: what stands behind one is still read, and no change
// writes one back (a change that writes nothing leaves the file alone).
TEST_F(SubscriberFileTest, NulBytesCostNoEntryAndAreNeverWritten) {
  const std::string with_nuls = "zed@x.org\r\n\0\0\0\0amy@x.org\r\nc@\0x.org\r\n"s;
  {
    WriteFile(Members(), with_nuls);
    // Read keeps file order and does not rewrite; Load sorts and rewrites without the NULs.
    EXPECT_EQ(TSubscriberFile(Members()).Read(), (Entries{"zed@x.org", "amy@x.org", "c@x.org"}));
    EXPECT_EQ(TSubscriberFile(Members()).Load(), (Entries{"amy@x.org", "c@x.org", "zed@x.org"}));
    EXPECT_EQ(ReadFile(Members()), "amy@x.org\r\nc@x.org\r\nzed@x.org\r\n");
  }
  struct Case {
    const char* what;
    std::function<void(TSubscriberFile&)> apply;
    std::string after;
  };
  const Case cases[] = {
      {"add", [](TSubscriberFile& f) { EXPECT_TRUE(f.Add("new@x.org")); },
       "zed@x.org\r\namy@x.org\r\nc@x.org\r\nnew@x.org\r\n"},
      {"add of an address behind a NUL", [](TSubscriberFile& f) { EXPECT_FALSE(f.Add("C@x.org")); }, with_nuls},
      {"append", [](TSubscriberFile& f) { f.Append({"new@x.org"}); },
       "zed@x.org\r\namy@x.org\r\nc@x.org\r\nnew@x.org\r\n"},
      {"remove", [](TSubscriberFile& f) { EXPECT_EQ(f.Remove("amy@x.org"), 1); }, "zed@x.org\r\nc@x.org\r\n"},
      {"remove of an address a NUL split", [](TSubscriberFile& f) { EXPECT_EQ(f.Remove("c@x.org"), 1); },
       "zed@x.org\r\namy@x.org\r\n"},
      {"store of an entry holding a NUL", [](TSubscriberFile& f) { f.Store({"d@\0x.org"s}); }, "d@x.org\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile(Members(), with_nuls);
    TSubscriberFile file(Members());
    c.apply(file);
    EXPECT_EQ(ReadFile(Members()), c.after) << c.what;
  }
}

TEST_F(SubscriberFileTest, EveryChangeKeepsTheFilePermissions) {
  // kUnsorted makes every edit rewrite the file, and each rewrite must keep mode 0600.
  for (const NamedEdit& edit : kEveryEdit) {
    WriteFile(Members(), kUnsorted);
    ASSERT_EQ(::chmod(Members().c_str(), 0600), 0);
    TSubscriberFile file(Members());
    edit.apply(file);
    ASSERT_NE(ReadFile(Members()), kUnsorted) << edit.what << ": the file was not rewritten";
    struct stat st;
    ASSERT_EQ(::stat(Members().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << edit.what;
  }
}

// Lowers the largest file this process may write, as a full disk would stop
// a write: writing past it fails with EFBIG instead of a signal.
class FileSizeLimit {
 public:
  // Saves the old limit and SIGXFSZ handler, ignores the signal so that writing past the limit
  // fails with an error, then lowers only the soft limit.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  // Restores the limit first, then the signal handler.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(SubscriberFileTest, AChangeThatCannotBeWrittenRaisesAndLeavesTheFileAsItWas) {
  for (const NamedEdit& edit : kEveryEdit) {
    WriteFile(Members(), kUnsorted);
    TSubscriberFile file(Members());
    bool raised = false;
    {
      // Four bytes is less than any rewrite here (kUnsorted alone is 18 bytes), so every edit,
      // Load's sorting rewrite included, must fail; the limit is lifted before the file is read
      // back.
      FileSizeLimit full_disk(4);
      try {
        edit.apply(file);
      } catch (const platform::EInOutError&) {
        raised = true;
      }
    }
    EXPECT_TRUE(raised) << edit.what;
    EXPECT_EQ(ReadFile(Members()), kUnsorted) << edit.what;
    // A failed rewrite leaves no temporary file beside the list.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"members.usr"}) << edit.what;
  }
}

TEST_F(SubscriberFileTest, AFileThatCannotBeReadIsNeverTakenForAnEmptyList) {
  // A file that exists but cannot be read, even by root: reading the start
  // of a process's memory fails.
  std::filesystem::create_symlink("/proc/self/mem", Members());
  EXPECT_THROW(TSubscriberFile(Members()).Read(), platform::EInOutError);
  // Each edit, Store included, throws instead of treating the unreadable file as empty, and leaves
  // the symlink in place.
  for (const NamedEdit& edit : kEveryEdit) {
    TSubscriberFile file(Members());
    EXPECT_THROW(edit.apply(file), platform::EInOutError) << edit.what;
    EXPECT_TRUE(std::filesystem::is_symlink(Members())) << edit.what;
  }
}

}  // namespace
}  // namespace lists
