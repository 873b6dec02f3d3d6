#include "settings/data_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "support/test_support.h"

namespace datafolder {
namespace {

// The names users' data folders already hold: a path that drifts from these
// leaves a user's subscribers, replies and newsletters behind unseen.
TEST(DataLayout, PathsUnderTheDataFolder) {
  const std::string d = "/home/ann/lists";
  const struct {
    std::string path, expected;
  } cases[] = {
      {ListsFolder(d), d + "\\Mailing Lists\\"},
      {ListFolder(d, "Garden Club"), d + "\\Mailing Lists\\Garden Club\\"},
      {MembersFile(d, "News"), d + "\\Mailing Lists\\News\\members.usr"},
      {SubscribeReply(d, "News"), d + "\\Mailing Lists\\News\\SubReply.txt"},
      {UnsubscribeReply(d, "News"), d + "\\Mailing Lists\\News\\UnSubReply.txt"},
      {SubscribeReplyAsWatcherOpensIt(d, "News"), d + "\\Mailing Lists\\News\\subreply.txt"},
      {UnsubscribeReplyAsWatcherOpensIt(d, "News"), d + "\\Mailing Lists\\News\\unsubreply.txt"},
      {HeaderFile(d, "News"), d + "\\Mailing Lists\\News\\header.txt"},
      {SignatureFile(d, "News"), d + "\\Mailing Lists\\News\\signature.txt"},
      {HeaderForEditor(d, "News"), d + "\\Mailing Lists\\News\\header"},
      {SignatureForEditor(d, "News"), d + "\\Mailing Lists\\News\\signature"},
      {NewsletterBody(d, "News", "Spring issue"), d + "\\Mailing Lists\\News\\Spring issue.nwl"},
      {NewsletterAttachments(d, "News", "Spring issue"), d + "\\Mailing Lists\\News\\Spring issue.at"},
      {RunJournal(d, "News"), d + "\\Mailing Lists\\News\\run.journal"},
      {BackupFolder(d), d + "\\Backup of Subscribers\\"},
      {BackupFile(d, "News"), d + "\\Backup of Subscribers\\News.nwb"},
      {HelpText(d, "ml.dat"), d + "\\doc\\ml.dat"},
      {LogFile(d), d + "\\sifter.log"},
      {OldLogFile(d), d + "\\sifter.log.1"},
      {WatchLock(d), d + "\\sifter.lck"},
      {PenwrightProgram(d), d + "\\penwright.exe"},
      {HelpFolder(d), d + "\\doc\\"},
      {HelpDocument(d), d + "\\penwright.html"},
      {PenwrightLink(d), d + "\\penwright"},
      {SifterLink(d), d + "\\sifter"},
      {ConfirmSubscribeText(d, "News"), d + "\\Mailing Lists\\News\\ConfirmSubscribe.txt"},
      {ConfirmUnsubscribeText(d, "News"), d + "\\Mailing Lists\\News\\ConfirmUnsubscribe.txt"},
      {ConfirmSubscribeForEditor(d, "News"), d + "\\Mailing Lists\\News\\ConfirmSubscribe"},
      {ConfirmUnsubscribeForEditor(d, "News"), d + "\\Mailing Lists\\News\\ConfirmUnsubscribe"},
      {PendingRequests(d, "News"), d + "\\Mailing Lists\\News\\pending.txt"},
      {BounceRecord(d, "News"), d + "\\Mailing Lists\\News\\bounces.txt"},
      {AutoMailCounter(d), d + "\\autoreplies.txt"},
      // No "Path" set: plain concatenation, so paths start at the root.
      {MembersFile("", "News"), "\\Mailing Lists\\News\\members.usr"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, c.expected);
}

// Files made by hand or on a system that ignores case are found whatever
// capitals the folder and file were given, and each program's own spelling of
// the reply texts reaches the same file.
TEST(DataLayout, PathsResolveWithoutRegardToCase) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "mailing lists/NEWS/SUBREPLY.TXT", "Welcome\r\n");
  testsupport::WriteFile(dir / "mailing lists/NEWS/Members.USR", "ann@example.org\r\n");
  const struct {
    std::string path;
    std::string content;
  } cases[] = {
      {SubscribeReply(dir.path(), "News"), "Welcome\r\n"},
      {SubscribeReplyAsWatcherOpensIt(dir.path(), "news"), "Welcome\r\n"},
      {MembersFile(dir.path(), "News"), "ann@example.org\r\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::FileExists(c.path)) << c.path;
    EXPECT_EQ(platform::ReadFileBytes(c.path), c.content) << c.path;
  }
}

}  // namespace
}  // namespace datafolder
