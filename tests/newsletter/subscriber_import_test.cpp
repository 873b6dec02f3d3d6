// Reading an import file's addresses, called without a window.
#include <gtest/gtest.h>

#include "lists/subscriber_file.h"
#include "newsletter/subscriber_import.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

namespace newsletter_test {
namespace {

using lists::Entries;

// Every line that is not blank is one entry: a mailbox taken, or an entry
// reported with the words that say what is wrong with it. A bad line no
// longer stops the import.
TEST(SubscriberImport, CheckImportTakesTheMailboxesAndListsTheOthersWithTheirReasons) {
  const std::string file =
      "\"Jane Doe\" <jane@example.org>\r\n"
      "a line of words only\r\n"
      "\r\n"
      "   bob@example.org  \r\n"
      "john smith@\n"
      "len@example.org; mo@example.org\r"
      "Jane <jane@example.org\r\n"
      " \t \r\n"
      "amy@example.org (Amy)";
  const newsletter::TImport import = newsletter::CheckImport(file);
  EXPECT_EQ(import.addresses, (Entries{"jane@example.org", "bob@example.org", "amy@example.org"}));
  struct Skipped {
    int line;
    const char* text;
    const char* reason;
  };
  const Skipped expected[] = {
      {2, "a line of words only", "no @"},
      {5, "john smith@", "space in the address"},
      {6, "len@example.org; mo@example.org", "two addresses in one entry"},
      {7, "Jane <jane@example.org", "\"<\" without a closing \">\""},
  };
  ASSERT_EQ(import.skipped.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(import.skipped[i].line, expected[i].line) << i;
    EXPECT_EQ(import.skipped[i].text, expected[i].text) << i;
    EXPECT_EQ(import.skipped[i].reason, expected[i].reason) << i;
  }
}

// "N added" counts what the list did not hold yet, whatever the capitals,
// and the file gets only those.
TEST(SubscriberImport, AppendNewAddsAndCountsOnlyWhatTheListLacks) {
  testsupport::TempDir dir;
  const std::string members = dir / "members.usr";
  lists::TSubscriberFile file(members);
  const Entries imported = {"jane@example.org", "bob@example.org", "JANE@example.org", "amy@example.org"};

  EXPECT_EQ(newsletter::AppendNew(file, {"first@example.org"}), 1);  // no file yet
  EXPECT_EQ(testsupport::ReadFile(members), "first@example.org\r\n");
  testsupport::WriteFile(members, "Bob@example.org\r\nzoe@example.org");
  EXPECT_EQ(newsletter::AppendNew(file, imported), 2);
  const std::string after = "Bob@example.org\r\nzoe@example.org\r\njane@example.org\r\namy@example.org\r\n";
  EXPECT_EQ(testsupport::ReadFile(members), after);
  EXPECT_EQ(newsletter::AppendNew(file, imported), 0);
  EXPECT_EQ(testsupport::ReadFile(members), after);
}

}  // namespace
}  // namespace newsletter_test
