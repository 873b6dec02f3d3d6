/*
 * Tests NewsletterStore, which keeps each saved issue of a mailing list as a .nwl body file, an
 * optional .at attachment list in the list's folder, and a value name under the list's Saved
 * registry key. Each test gets a fresh settings sandbox, so the registry and the files start
 * empty. The tests check both what the store returns and what lands on disk and in the registry:
 * stale entries being dropped, file names matched regardless of case, descriptions that are not
 * plain file names being refused, and the attachment-list helpers.
 */
#include <gtest/gtest.h>

#include "newsletter/attachment_list.h"
#include "newsletter/newsletter_store.h"
#include "platform/exceptions.h"
#include "settings/registry.h"
#include "support/test_support.h"

using newsletter::NewsletterStore;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::vector<std::string> SavedValues(const std::string& list) {
  settings::TRegistry reg;
  // When the Saved key cannot be opened, for example before anything was saved, this returns an
  // empty vector; the check on refused saves relies on that.
  if (!reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\" + list + "\\Saved", false)) return {};
  return reg.ValueNames();
}

// Members initialise in declaration order, and each one is built from the one before it, so
// sandbox must stay first. folder ends in a slash so that file names can be appended directly.
struct StoreTest : ::testing::Test {
  testsupport::SettingsSandbox sandbox;
  std::string data = sandbox.data_home() + "/penwright";
  NewsletterStore store{data, "News"};
  std::string folder = data + "/Mailing Lists/News/";
};

}  // namespace

TEST_F(StoreTest, SaveTrimsTheDescriptionAndReopensTheBodyUnderIt) {
  // Both the leading spaces and the trailing space and tab are cut, and the returned "Spring
  // issue" becomes the name of the file and of the registry value.
  EXPECT_EQ(store.Save("  Spring issue \t", "<html>body</html>", {}), "Spring issue");
  EXPECT_EQ(ReadFile(folder + "Spring issue.nwl"), "<html>body</html>");
  // An empty attachment vector writes no .at file, so Open reports has_attachment_list as false.
  EXPECT_FALSE(Exists(folder + "Spring issue.at"));
  EXPECT_EQ(SavedValues("News"), std::vector<std::string>{"Spring issue"});
  EXPECT_EQ(store.ListSaved(), std::vector<std::string>{"Spring issue"});
  auto opened = store.Open("Spring issue");
  EXPECT_EQ(opened.body, "<html>body</html>");
  EXPECT_FALSE(opened.has_attachment_list);
}

TEST_F(StoreTest, AttachmentListIsWrittenWithCrLfAndMissingFilesAreDroppedOnOpening) {
  std::string a = sandbox.dir() / "a.pdf", b = sandbox.dir() / "b.zip", c = sandbox.dir() / "c.txt";
  for (auto& p : {a, b, c}) WriteFile(p, "x");
  store.Save("Issue", "body", {a, b, c});
  // Every path is followed by CRLF, including the last one, so three files give three "\r\n".
  EXPECT_EQ(ReadFile(folder + "Issue.at"), a + "\r\n" + b + "\r\n" + c + "\r\n");
  // The middle file is removed before Open: it is filtered out on opening, while the list itself
  // is still reported as present.
  std::remove(b.c_str());
  auto opened = store.Open("Issue");
  EXPECT_TRUE(opened.has_attachment_list);
  EXPECT_EQ(opened.attachments, (std::vector<std::string>{a, c}));
}

TEST_F(StoreTest, SavingAgainWithoutAttachmentsKeepsTheEarlierList) {
  std::string a = sandbox.dir() / "a.pdf";
  WriteFile(a, "x");
  store.Save("Issue", "first", {a});
  // An empty vector leaves the earlier .at file in place, so only the body changes and a is still
  // returned.
  store.Save("Issue", "second", {});
  auto opened = store.Open("Issue");
  EXPECT_EQ(opened.body, "second");
  EXPECT_EQ(opened.attachments, std::vector<std::string>{a});
}

TEST_F(StoreTest, ListingDropsEntriesWhoseBodyIsGoneAndKeepsTheOthers) {
  for (const char* d : {"April", "May", "June"}) store.Save(d, d, {});
  // Only May's body file is removed; ListSaved drops May both from its result and from the
  // registry values.
  std::remove((folder + "May.nwl").c_str());
  EXPECT_EQ(store.ListSaved(), (std::vector<std::string>{"April", "June"}));
  EXPECT_EQ(SavedValues("News"), (std::vector<std::string>{"April", "June"}));
  // The other list's entries are not touched by this list's clean-up.
  NewsletterStore other{data, "Other"};
  // Another list writes under its own key and folder, so saving "May" there does not bring May
  // back into News.
  other.Save("May", "other", {});
  EXPECT_EQ(store.ListSaved(), (std::vector<std::string>{"April", "June"}));
  EXPECT_EQ(other.ListSaved(), std::vector<std::string>{"May"});
}

TEST_F(StoreTest, FileNamesMatchWithoutRegardToCase) {
  // The folder and the extension are written in a different case than the store uses, and both
  // ListSaved and Open("old issue") still find the file.
  WriteFile(data + "/mailing lists/news/Old Issue.NWL", "old body");
  settings::TRegistry reg;
  // The entry is written straight into the store's key with an empty value, as data that no Save
  // made.
  reg.OpenKey(store.SavedKey(), true);
  reg.WriteString("Old Issue", "");
  EXPECT_EQ(store.ListSaved(), std::vector<std::string>{"Old Issue"});
  EXPECT_EQ(store.Open("old issue").body, "old body");
}

TEST_F(StoreTest, UnusableDescriptionsAreRefusedBeforeAnythingIsWritten) {
  for (const char* bad : {"", "   ", ".", "..", "../escape", "sub/dir", "back\\slash"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(newsletter::DescriptionProblem(bad).empty());
    EXPECT_THROW(store.Save(bad, "body", {}), platform::Exception);
  }
  // No refused description reached the registry, and "../escape" wrote nothing outside the list
  // folder.
  EXPECT_TRUE(SavedValues("News").empty());
  EXPECT_FALSE(Exists(data + "/Mailing Lists/escape.nwl"));
  EXPECT_TRUE(newsletter::DescriptionProblem("Issue 3: the *best* one?").empty());
}

TEST(AttachmentList, DeleteRemovesEveryCopyOfTheShownPathOnly) {
  // Both exact copies of "/a/x.pdf" go, while "/a/X.pdf" differs only in case and stays, so this
  // removal is case-sensitive.
  std::vector<std::string> paths = {"/a/x.pdf", "/a/y.pdf", "/a/x.pdf", "/a/X.pdf"};
  newsletter::RemoveAttachment(paths, "/a/x.pdf");
  EXPECT_EQ(paths, (std::vector<std::string>{"/a/y.pdf", "/a/X.pdf"}));
  EXPECT_EQ(newsletter::AttachmentLabel(2), "Attachments (2):");
}
