// Reading an import file's addresses, called without a window.
#include <gtest/gtest.h>

#include "lists/subscriber_file.h"
#include "newsletter/subscriber_import.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

namespace newsletter_test {
namespace {

using lists::Entries;

TEST(SubscriberImport, ImportTakesTheAddressOfEveryLineWithAnAtSign) {
  const std::string file =
      "\"Jane Doe\" <jane@example.org>\r\n"
      "a line of words only\r\n"
      "\r\n"
      "   bob@example.org  \r\n";
  const Entries found = newsletter::ImportAddresses(file);
  EXPECT_EQ(found, (Entries{"jane@example.org", "bob@example.org"}));

  testsupport::TempDir dir;
  const std::string members = dir / "members.usr";
  testsupport::WriteFile(members, "zoe@example.org");  // a last line without its end
  lists::TSubscriberFile(members).Append(found);
  EXPECT_EQ(testsupport::ReadFile(members), "zoe@example.org\r\njane@example.org\r\nbob@example.org\r\n");
}

TEST(SubscriberImport, ImportLineWithUnclosedBracketIsRefusedNamingTheLine) {
  try {
    newsletter::ImportAddresses("ok@example.org\r\nJane <jane@example.org\r\n");
    FAIL() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Line 2"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace newsletter_test
