// Only mailboxes become subscribers: one table of entries through the Add
// and Modify dialogs and the import (the check itself is mail's).
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "lists/subscriber_file.h"
#include "newsletter/open_dialog.h"
#include "newsletter/subscriber_dialogs.h"
#include "newsletter/window_fixture.h"

namespace newsletter_test {
namespace {

struct EntryCase {
  const char* entry;
  const char* address;  // the mailbox taken, or nullptr when refused
};

// The accepted rows cover display names, trailing comments, quoted local parts and bracketed
// domain literals. The refused rows cover several addresses in one entry, missing or doubled
// parts, dots and hyphens at the edges, a bare IP domain, an unclosed angle bracket, non-ASCII
// text and a comment inside the local part.
const EntryCase kEntries[] = {
    {"ann@example.org", "ann@example.org"},
    {"  Jane Doe <jane@example.org>  ", "jane@example.org"},
    {"\"Doe, Jane\" <jane@example.org>", "jane@example.org"},
    {"bob@example.org (Bob)", "bob@example.org"},
    {"o'neil+news@mail.example.co.uk", "o'neil+news@mail.example.co.uk"},
    {"\"john smith\"@example.org", "\"john smith\"@example.org"},
    {"ops@[192.0.2.1]", "ops@[192.0.2.1]"},
    {"john smith@", nullptr},
    {"john smith@example.org", nullptr},
    {"len@example.org; mo@example.org", nullptr},
    {"len@example.org, mo@example.org", nullptr},
    {"Len <len@example.org>, Mo <mo@example.org>", nullptr},
    {"nobody", nullptr},
    {"@example.org", nullptr},
    {"ann@", nullptr},
    {"ann@example", nullptr},
    {"ann@@example.org", nullptr},
    {"ann@example..org", nullptr},
    {".ann@example.org", nullptr},
    {"ann.@example.org", nullptr},
    {"ann@-example.org", nullptr},
    {"ann@example.org-", nullptr},
    {"ann@192.0.2.1", nullptr},
    {"Jane <jane@example.org", nullptr},
    {"jürgen@example.org", nullptr},
    {"a(b)c@example.org", nullptr},
};

class EntryWindowTest : public WindowTest {
 protected:
  // The hook set in the test captures that test's locals by reference. It is cleared here so a
  // later file dialog cannot call into them.
  ~EntryWindowTest() override { newsletter::TOpenDialog::SetHook(nullptr); }
  std::string Members() const { return ListFile("News", "members.usr"); }
  // The file's entries in any order, as a sorted list.
  std::vector<std::string> OnDiskSorted() const {
    // Sorting makes the comparison independent of the order in which Add writes entries into the
    // file.
    auto entries = lists::TSubscriberFile(Members()).Read();
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  // Types text into the add dialog and presses its accept button; a refused
  // entry leaves the dialog open, its reason shown, and is then cancelled.
  void Answer(const QString& text, QString* refusal) {
    // Queues one handler for the next dialog the window opens. The test later expects the queue to
    // be empty, so each queued answer must be used.
    answers.push_back([text, refusal](QDialog& d) {
      auto& add = static_cast<newsletter::TAddUser&>(d);
      add.Edit1->setText(text);
      add.Button2->click();
      // An accepted dialog means the entry was taken, and nothing is recorded.
      if (add.result() == QDialog::Accepted) return int(QDialog::Accepted);
      *refusal = add.Label2->isHidden() ? QString() : add.Label2->text();
      // The reason is read from Label2 before Cancel is pressed, and the dialog's result after
      // Cancel is what the window sees.
      add.Button1->click();
      return add.result();
    });
  }
};

TEST_F(EntryWindowTest, AddModifyAndImportTakeOnlyMailboxes) {
  // Every route writes to the members file of list "News", which is also the default list.
  MakeList("News");
  SetOption("Default List", "News");
  const std::string import = sandbox_.dir() / "import.txt";
  // Every file dialog the window opens is answered with the path of the import file.
  newsletter::TOpenDialog::SetHook([&](const newsletter::TOpenDialog&) { return QString::fromStdString(import); });
  const std::string before = "old@x.org\r\n";
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.entry);
    const QString entry = QString::fromStdString(c.entry);
    // Empty for refused entries, where it is never used.
    const std::string taken = c.address ? std::string(c.address) : "";
    // A refusal must quote the trimmed entry after the fixed prefix and leave the file byte for
    // byte as it was.
    auto expect_refused = [&](const QString& refusal) {
      EXPECT_TRUE(refusal.contains(entry.trimmed())) << refusal.toStdString();
      EXPECT_TRUE(refusal.contains("is not an address: ")) << refusal.toStdString();
      EXPECT_EQ(testsupport::ReadFile(Members()), before);
    };

    // Each of the three routes starts again from the one-line file, because the route before it
    // may have changed the file.
    testsupport::WriteFile(Members(), before);
    auto form = NewWindow();
    QString refusal;
    Answer(entry, &refusal);
    ui.AddSubscriber1->trigger();
    if (c.address) EXPECT_EQ(OnDiskSorted(), Sorted({"old@x.org", taken})) << "add";
    else expect_refused(refusal);

    testsupport::WriteFile(Members(), before);
    ui.RefreshSubscriberList1->trigger();
    ui.ListBox1->setCurrentRow(0);
    refusal.clear();
    Answer(entry, &refusal);
    ui.ModifySubscriber1->trigger();
    if (c.address) EXPECT_EQ(testsupport::ReadFile(Members()), taken + "\r\n") << "modify";
    else expect_refused(refusal);

    testsupport::WriteFile(Members(), before);
    testsupport::WriteFile(import, std::string(c.entry) + "\r\n");
    // Earlier messages are cleared so only the import's report is counted.
    messages.clear();
    ui.Importintoselectedlist1->trigger();
    ASSERT_EQ(messages.size(), 1u);
    if (c.address) {
      EXPECT_TRUE(messages[0].startsWith("1 address added")) << messages[0].toStdString();
      EXPECT_EQ(form->Subscribers().Entries().size(), 2u);
    } else {
      EXPECT_TRUE(messages[0].startsWith("0 addresses added")) << messages[0].toStdString();
      // The report names the line number and quotes the trimmed entry.
      EXPECT_TRUE(messages[0].contains("Line 1: \"" + entry.trimmed() + "\": ")) << messages[0].toStdString();
      EXPECT_EQ(testsupport::ReadFile(Members()), before);
    }
    // Every queued dialog answer was consumed, so no route opened fewer dialogs than expected.
    EXPECT_TRUE(answers.empty());
  }
}

}  // namespace
}  // namespace newsletter_test
