// The subscriber file rules, called without a window.
#include <gtest/gtest.h>

#include <filesystem>

#include "newsletter/subscriber_store.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

namespace newsletter_test {
namespace {

using newsletter::Entries;

// Each test gets its own temporary folder with an empty "Mailing Lists/News" list folder made up
// front. Members() asks the store for the path and MembersFile() spells it out by hand, so a test
// that writes through one and loads through the other fails if the two disagree.
class SubscriberStoreTest : public ::testing::Test {
 protected:
  SubscriberStoreTest() { std::filesystem::create_directories(dir.path() + "/Mailing Lists/News"); }
  std::string Members() const { return newsletter::MembersPath(dir.path(), "News"); }
  std::string MembersFile() const { return dir.path() + "/Mailing Lists/News/members.usr"; }
  // directory_iterator gives no order, so this result is only compared with a single name.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path() + "/Mailing Lists/News"))
      names.push_back(e.path().filename().string());
    return names;
  }
  testsupport::TempDir dir;
};

// The later "bob" is dropped because "Bob" came first, and loading writes the cleaned, sorted list
// back over members.usr.
TEST_F(SubscriberStoreTest, LoadSortsDropsCaseDuplicatesKeepingTheFirstAndRewrites) {
  testsupport::WriteFile(MembersFile(), "zoe@example.org\r\nBob@example.org\r\nbob@example.org\r\n");
  EXPECT_EQ(newsletter::LoadSubscribers(Members()), (Entries{"Bob@example.org", "zoe@example.org"}));
  EXPECT_EQ(testsupport::ReadFile(MembersFile()), "Bob@example.org\r\nzoe@example.org\r\n");
}

TEST_F(SubscriberStoreTest, LineEndsOfEveryKindLoadAlikeAndAreRewrittenAsCrLf) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"lone LF", "b@x.org\na@x.org\n"},
      {"lone CR", "b@x.org\ra@x.org\r"},
      {"no final line end", "b@x.org\r\na@x.org"},
      {"NUL ends the text", std::string("b@x.org\r\na@x.org\r\n\0junk@x.org\r\n", 32)},
  };
  // Every case overwrites the same file. Both the loaded list and the rewritten bytes must come
  // out identical whatever line ends the input used.
  for (const Case& c : cases) {
    testsupport::WriteFile(MembersFile(), c.bytes);
    EXPECT_EQ(newsletter::LoadSubscribers(Members()), (Entries{"a@x.org", "b@x.org"})) << c.name;
    EXPECT_EQ(testsupport::ReadFile(MembersFile()), "a@x.org\r\nb@x.org\r\n") << c.name;
  }
}

// Unlike an existing file, which loading rewrites, an absent file gives an empty list and nothing
// is written.
TEST_F(SubscriberStoreTest, MissingFileLoadsEmptyAndIsNotCreated) {
  EXPECT_TRUE(newsletter::LoadSubscribers(Members()).empty());
  EXPECT_FALSE(testsupport::Exists(MembersFile()));
}

// Store neither sorts nor drops entries, so the empty entry becomes a bare CR LF line. Afterwards
// the folder holds only members.usr.
TEST_F(SubscriberStoreTest, StoreReplacesTheFileAndLeavesNoTemporaryFileBehind) {
  testsupport::WriteFile(MembersFile(), "old@x.org\r\n");
  newsletter::StoreSubscribers(Members(), {"b@x.org", "a@x.org", ""});
  EXPECT_EQ(testsupport::ReadFile(MembersFile()), "b@x.org\r\na@x.org\r\n\r\n");  // order as given
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"members.usr"});
}

TEST_F(SubscriberStoreTest, StoreThatCannotReplaceTheFileRaisesAndLeavesNoTemporaryFile) {
  // A folder where the file should be cannot be replaced by a rename.
  const std::string blocked = newsletter::MembersPath(dir.path(), "Blocked");
  // A directory named members.usr makes the final rename fail.
  std::filesystem::create_directories(dir.path() + "/Mailing Lists/Blocked/members.usr");
  EXPECT_THROW(newsletter::StoreSubscribers(blocked, {"a@x.org"}), platform::EInOutError);
  // The blocking directory is untouched and stays the folder's only entry, so the temporary file
  // was removed after the failure.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/Mailing Lists/Blocked/members.usr"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() + "/Mailing Lists/Blocked"),
                          std::filesystem::directory_iterator()),
            1);
}

// ReadBackup returns false while no backup exists. A backup keeps the given order and duplicates,
// and reading it back sorts the entries but still keeps the duplicate.
TEST_F(SubscriberStoreTest, BackupAndRestoreKeepDuplicatesInSortedOrder) {
  Entries restored;
  EXPECT_FALSE(newsletter::ReadBackup(dir.path(), "News", restored));
  newsletter::BackupSubscribers(dir.path(), "News", {"b@x.org", "a@x.org", "b@x.org"});
  EXPECT_EQ(testsupport::ReadFile(dir.path() + "/Backup of Subscribers/News.nwb"),
            "b@x.org\r\na@x.org\r\nb@x.org\r\n");
  ASSERT_TRUE(newsletter::ReadBackup(dir.path(), "News", restored));
  EXPECT_EQ(restored, (Entries{"a@x.org", "b@x.org", "b@x.org"}));
}

// The bracketed address is taken out of a named line and surrounding spaces are trimmed. Lines
// without '@' and blank lines yield nothing.
TEST_F(SubscriberStoreTest, ImportTakesTheAddressOfEveryLineWithAnAtSign) {
  const std::string file =
      "\"Jane Doe\" <jane@example.org>\r\n"
      "a line of words only\r\n"
      "\r\n"
      "   bob@example.org  \r\n";
  const Entries found = newsletter::ImportAddresses(file);
  EXPECT_EQ(found, (Entries{"jane@example.org", "bob@example.org"}));

  testsupport::WriteFile(MembersFile(), "zoe@example.org");  // a last line without its end
  // Appending first ends the unterminated last line with CR LF, then writes each new entry on its
  // own line.
  newsletter::AppendSubscribers(Members(), found);
  EXPECT_EQ(testsupport::ReadFile(MembersFile()), "zoe@example.org\r\njane@example.org\r\nbob@example.org\r\n");
}

TEST_F(SubscriberStoreTest, ImportLineWithUnclosedBracketIsRefusedNamingTheLine) {
  try {
    newsletter::ImportAddresses("ok@example.org\r\nJane <jane@example.org\r\n");
    FAIL() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Line 2"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace newsletter_test
