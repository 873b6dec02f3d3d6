// Add, modify, delete and find subscribers through their dialogs, the
// selection feedback and the list-wide commands in the window.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>

#include "newsletter/open_dialog.h"
#include "newsletter/subscriber_dialogs.h"
#include "newsletter/window_fixture.h"

namespace newsletter_test {
namespace {

using Entries = std::vector<std::string>;

// Each test builds its window through WindowWith and answers dialogs by queueing callables in
// answers. Each callable gets the dialog the window opened and returns the result the dialog would
// end with.
class SubscriberDialogsTest : public WindowTest {
 protected:
  // A window with the list "News" selected, holding the given file.
  std::unique_ptr<newsletter::TForm1> WindowWith(const std::string& members) {
    // The list exists and Default List names it before the window is made, so the window selects
    // News when it starts and loads whatever file was written.
    MakeList("News");
    // An empty string leaves members.usr absent, which the cancelled-add test relies on.
    if (!members.empty()) testsupport::WriteFile(Members(), members);
    SetOption("Default List", "News");
    return NewWindow();
  }
  std::string Members() const { return ListFile("News", "members.usr"); }
  void Select(int row) {
    // setCurrentRow selects the row and emits the selection signals, so panel 2 and the enabled
    // commands update from the same handlers a click would reach.
    ui.ListBox1->setCurrentRow(row);  // as the user's click does
  }
  void Answer(int result) {
    // This answer changes no field in the dialog and only ends it with the given result.
    answers.push_back([result](QDialog&) { return result; });
  }
  // The open-dialog hook is set on the class, not on the window, so it is cleared after each test.
  // Otherwise a later test would still receive the file path an earlier import chose.
  ~SubscriberDialogsTest() override { newsletter::TOpenDialog::SetHook(nullptr); }
};

TEST_F(SubscriberDialogsTest, AddStoresTheTrimmedAddressInSortedPlace) {
  auto form = WindowWith("b@x.org\r\nd@x.org\r\n");
  form->SetPanel(3, "before");
  AnswerAdd("   c@x.org  ");
  ui.AddSubscriber1->trigger();
  EXPECT_EQ(form->Subscribers().Entries(), (Entries{"b@x.org", "c@x.org", "d@x.org"}));
  EXPECT_EQ(testsupport::ReadFile(Members()), "b@x.org\r\nc@x.org\r\nd@x.org\r\n");
  EXPECT_EQ(form->Panel(3), "Subscriber added");
  EXPECT_EQ(form->Panel(2), "Subscribers: 3");

  AnswerAdd("C@x.org");  // already there: shown twice until the next load
  ui.AddSubscriber1->trigger();
  EXPECT_EQ(form->Subscribers().Entries().size(), 4u);
  EXPECT_EQ(testsupport::ReadFile(Members()), "b@x.org\r\nc@x.org\r\nC@x.org\r\nd@x.org\r\n");
}

// The add dialog itself refuses an address without an @. Add leaves the dialog open with a reason
// that quotes the text, and only Cancel closes it.
TEST_F(SubscriberDialogsTest, AddWithoutAtSignKeepsTheDialogOpenAndCancelWritesNothing) {
  auto form = WindowWith("");
  form->SetPanel(3, "before");
  answers.push_back([](QDialog& d) {
    auto& add = static_cast<newsletter::TAddUser&>(d);
    EXPECT_EQ(add.windowTitle(), "Add Subscriber");
    EXPECT_EQ(add.Edit1->text(), "");
    add.Edit1->setText("nobody");
    add.Button2->click();
    EXPECT_EQ(add.result(), QDialog::Rejected);  // "Add" did not close it
    EXPECT_FALSE(add.Label2->isHidden());        // and says why
    EXPECT_TRUE(add.Label2->text().contains("nobody")) << add.Label2->text().toStdString();
    add.Button1->click();                        // Cancel
    return add.result();
  });
  ui.AddSubscriber1->trigger();
  EXPECT_TRUE(form->Subscribers().Entries().empty());
  // A cancelled add changes no file (a list another program changes meanwhile
  // keeps its changes); the counter is shown, panel 3 is kept.
  EXPECT_FALSE(testsupport::Exists(Members()));
  EXPECT_EQ(form->Panel(2), "Subscribers: 0");
  EXPECT_EQ(form->Panel(3), "before");
}

TEST_F(SubscriberDialogsTest, ModifyReplacesTheEntryInPlaceAndRestoresTheAddWording) {
  auto form = WindowWith("a@x.org\r\nm@x.org\r\nz@x.org\r\n");
  Select(0);
  answers.push_back([](QDialog& d) {
    auto& add = static_cast<newsletter::TAddUser&>(d);
    EXPECT_EQ(add.windowTitle(), "Modify Subscriber");
    EXPECT_EQ(add.Button2->text(), "&Modify");
    EXPECT_EQ(add.Edit1->text(), "a@x.org");
    add.Edit1->setText(" zz@x.org ");
    add.Button2->click();
    return add.result();
  });
  ui.ModifySubscriber1->trigger();
  EXPECT_EQ(form->Subscribers().Entries(), (Entries{"zz@x.org", "m@x.org", "z@x.org"}));
  EXPECT_EQ(testsupport::ReadFile(Members()), "zz@x.org\r\nm@x.org\r\nz@x.org\r\n");
  EXPECT_EQ(ui.AddUser->windowTitle(), "Add Subscriber");
  EXPECT_EQ(ui.AddUser->Button2->text(), "&Add");
}

TEST_F(SubscriberDialogsTest, DeleteAsksAndRemovesOnlyOnYes) {
  auto form = WindowWith("a@x.org\r\nb@x.org\r\n");
  Select(1);
  answers.push_back([](QDialog& d) {
    auto& del = static_cast<newsletter::TDeleteUser&>(d);
    EXPECT_EQ(del.Label2->text(), "b@x.org");
    return int(QDialog::Rejected);  // No
  });
  ui.DeleteSubscriber1->trigger();
  EXPECT_EQ(form->Subscribers().Entries().size(), 2u);

  Answer(QDialog::Accepted);  // Yes
  ui.DeleteSubscriber1->trigger();
  EXPECT_EQ(form->Subscribers().Entries(), Entries{"a@x.org"});
  EXPECT_EQ(testsupport::ReadFile(Members()), "a@x.org\r\n");
}

// The refused name leaves News's entries on screen with no list behind them. Delete must then show
// no dialog and write no members.usr directly under Mailing Lists, and News's file stays
// unchanged.
TEST_F(SubscriberDialogsTest, DeleteAfterARefusedListNameWritesNowhere) {
  auto form = WindowWith("a@x.org\r\n");
  ui.ComboBox2->setEditText("not a list");  // refused: the entries of News stay on screen
  Select(0);
  ui.DeleteSubscriber1->trigger();  // no dialog is expected
  EXPECT_TRUE(dialogs_shown.empty());
  EXPECT_FALSE(testsupport::Exists(data() + "/Mailing Lists/members.usr"));
  EXPECT_EQ(testsupport::ReadFile(Members()), "a@x.org\r\n");
}

// Three entries contain shop, and the last of them, cid at row 2, is selected. Panel 2 counts from
// one, so it reads 3/4.
TEST_F(SubscriberDialogsTest, FindSelectsTheLastMatchAndKeepsItsText) {
  auto form = WindowWith("ann@shop.org\r\nbob@shop.org\r\ncid@shop.org\r\ndan@home.org\r\n");
  answers.push_back([](QDialog& d) {
    static_cast<newsletter::TFindUser&>(d).Edit1->setText("shop");
    return int(QDialog::Accepted);
  });
  ui.Find1->trigger();
  EXPECT_EQ(ui.ListBox1->currentRow(), 2);
  // The entry found counts as selected.
  EXPECT_TRUE(ui.ModifySubscriber1->isEnabled());
  EXPECT_TRUE(ui.DeleteSubscriber1->isEnabled());
  EXPECT_EQ(form->Panel(2), "Subscribers: 3/4");

  answers.push_back([](QDialog& d) {
    EXPECT_EQ(static_cast<newsletter::TFindUser&>(d).Edit1->text(), "shop");
    static_cast<newsletter::TFindUser&>(d).Edit1->setText("SHOP");  // case counts: no match
    return int(QDialog::Accepted);
  });
  // The second find opens with the previous text. With no match, the selection stays on row 2.
  ui.Find1->trigger();
  EXPECT_EQ(ui.ListBox1->currentRow(), 2);
}

// With nothing selected, both entry commands start disabled. Selecting row 1 shows 2/5.
TEST_F(SubscriberDialogsTest, SelectionShowsPositionAndEnablesTheEntryCommands) {
  auto form = WindowWith("a@x.org\r\nb@x.org\r\nc@x.org\r\nd@x.org\r\ne@x.org\r\n");
  EXPECT_FALSE(ui.ModifySubscriber1->isEnabled());
  EXPECT_FALSE(ui.DeleteSubscriber1->isEnabled());
  Select(1);
  EXPECT_EQ(form->Panel(2), "Subscribers: 2/5");
  EXPECT_TRUE(ui.ModifySubscriber1->isEnabled());
  EXPECT_TRUE(ui.ModifySubscriber2->isEnabled());
  EXPECT_TRUE(ui.DeleteSubscriber1->isEnabled());

  // Opening the popup names the selected entry on its delete command, and hides that command when
  // nothing is selected.
  form->Subscribers().PopupMenu1Popup();
  EXPECT_EQ(ui.DeleteSubscriber2->text(), "Delete: b@x.org");
  EXPECT_TRUE(ui.DeleteSubscriber2->isVisible());

  // Leaving the list box disables Delete1 only; Modify still follows the selection.
  form->Subscribers().ListBox1Exit();
  EXPECT_FALSE(ui.DeleteSubscriber1->isEnabled());  // Ctrl+D is for the list box only
  EXPECT_TRUE(ui.ModifySubscriber1->isEnabled());   // the entry is still selected
  EXPECT_TRUE(ui.DeleteSubscriber2->isVisible());  // the popup's entry keeps its state

  ui.ListBox1->clearSelection();
  // A cleared selection shows position 0.
  EXPECT_EQ(form->Panel(2), "Subscribers: 0/5");
  form->Subscribers().PopupMenu1Popup();
  EXPECT_FALSE(ui.DeleteSubscriber2->isVisible());
}

// With no backup file, restore only reports that in panel 3 and leaves the entries and the file as
// they were.
TEST_F(SubscriberDialogsTest, RestoreWithoutBackupSaysSoAndChangesNothing) {
  auto form = WindowWith("a@x.org\r\n");
  ui.RestoreCurrentList1->trigger();
  EXPECT_EQ(form->Panel(3), "No backup file found");
  EXPECT_EQ(form->Subscribers().Entries(), Entries{"a@x.org"});
}

// Backup copies the file unchanged into News.nwb. Restore sorts the backup but keeps its
// duplicates, so b, a, b comes back as a, b, b, and the file and the counter both follow.
TEST_F(SubscriberDialogsTest, BackupThenRestoreBringsTheEntriesBackWithDuplicates) {
  auto form = WindowWith("a@x.org\r\nb@x.org\r\n");
  ui.BackupCurrentList1->trigger();
  EXPECT_EQ(form->Panel(3), "Subscribers backed up");
  EXPECT_EQ(testsupport::ReadFile(data() + "/Backup of Subscribers/News.nwb"), "a@x.org\r\nb@x.org\r\n");

  testsupport::WriteFile(data() + "/Backup of Subscribers/News.nwb", "b@x.org\r\na@x.org\r\nb@x.org\r\n");
  ui.RestoreCurrentList1->trigger();
  EXPECT_EQ(form->Subscribers().Entries(), (Entries{"a@x.org", "b@x.org", "b@x.org"}));
  EXPECT_EQ(testsupport::ReadFile(Members()), "a@x.org\r\nb@x.org\r\nb@x.org\r\n");
  EXPECT_EQ(form->Panel(3), "Subscribers restored");
  EXPECT_EQ(form->Panel(2), "Subscribers: 3");
}

// An empty list makes backup do nothing: not even the backup folder is created, and panel 3 keeps
// its text.
TEST_F(SubscriberDialogsTest, BackupOfAnEmptyListDoesNothing) {
  auto form = WindowWith("");
  form->SetPanel(3, "Idle");
  ui.BackupCurrentList1->trigger();
  EXPECT_EQ(form->Panel(3), "Idle");
  EXPECT_FALSE(testsupport::Exists(data() + "/Backup of Subscribers"));
}

TEST_F(SubscriberDialogsTest, ImportAppendsTheAddressesAndReloadsTheList) {
  auto form = WindowWith("zoe@example.org\r\n");
  const std::string import = sandbox_.dir() / "people.txt";
  testsupport::WriteFile(import,
                         "Jane Doe <jane@example.org>\r\nno address here\r\n\r\n  bob@example.org  \r\n"
                         "ZOE@example.org\r\n");
  // The hook answers the open dialog with the import path, so no real dialog is shown.
  newsletter::TOpenDialog::SetHook([&](const newsletter::TOpenDialog&) { return QString::fromStdString(import); });
  ui.RichEdit1->setPlainText("the newsletter being written");
  ui.Edit1->setText("its subject");
  ui.Importintoselectedlist1->trigger();
  // Of the five lines, the bracketed address is taken from the brackets, the padded one is
  // trimmed, and the blank line adds nothing. ZOE matches zoe without regard to case and counts as
  // already there, so two are added.
  EXPECT_EQ(form->Subscribers().Entries(), (Entries{"bob@example.org", "jane@example.org", "zoe@example.org"}));
  EXPECT_EQ(testsupport::ReadFile(Members()), "bob@example.org\r\njane@example.org\r\nzoe@example.org\r\n");
  EXPECT_EQ(form->Panel(2), "Subscribers: 3");
  EXPECT_EQ(form->Panel(3), "Imported 2 subscribers into News");
  // The report: how many were added, and the line that is no address.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith("2 addresses added")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("1 address was on the list already")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("Line 2: \"no address here\"")) << messages[0].toStdString();
  // An import is no list selection: the newsletter stays as it was.
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "the newsletter being written");
  EXPECT_EQ(ui.Edit1->text(), "its subject");
}

// A line with < but no > is named by its number and left out. The other line is still imported and
// sorted in.
TEST_F(SubscriberDialogsTest, ImportWithAnUnclosedBracketSkipsThatLineAndSaysSo) {
  auto form = WindowWith("zoe@example.org\r\n");
  const std::string import = sandbox_.dir() / "broken.txt";
  testsupport::WriteFile(import, "ann@example.org\r\nJane <jane@example.org\r\n");
  newsletter::TOpenDialog::SetHook([&](const newsletter::TOpenDialog&) { return QString::fromStdString(import); });
  ui.Importintoselectedlist1->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("Line 2")) << messages[0].toStdString();
  EXPECT_EQ(testsupport::ReadFile(Members()), "ann@example.org\r\nzoe@example.org\r\n");
  EXPECT_EQ(form->Subscribers().Entries(), (Entries{"ann@example.org", "zoe@example.org"}));
  EXPECT_EQ(form->Panel(3), "Imported 1 subscriber into News");

  // The window goes on working.
  AnswerAdd("amy@example.org");
  ui.AddSubscriber1->trigger();
  EXPECT_EQ(form->Subscribers().Entries().size(), 3u);
}

// A directory at the file's path makes the write fail. A message naming the file reports it, while
// the new entry stays in the on-screen list.
TEST_F(SubscriberDialogsTest, WriteFailureIsReportedAndTheEntryStaysOnScreen) {
  auto form = WindowWith("");
  // members.usr cannot be replaced while a folder has its name.
  std::filesystem::create_directories(Members());
  AnswerAdd("amy@example.org");
  ui.AddSubscriber1->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("members.usr")) << messages[0].toStdString();
  EXPECT_EQ(form->Subscribers().Entries(), Entries{"amy@example.org"});
}

}  // namespace
}  // namespace newsletter_test

namespace newsletter_test {
namespace {

// The read failure at start shows one message naming the file, and leaves the caption on News with
// an empty list.
TEST_F(SubscriberDialogsTest, UnreadableSubscriberFileIsReportedAndNeverReplaced) {
  MakeList("News");
  // A file that exists but cannot be read, even by root: reading the start
  // of a process's memory fails.
  std::filesystem::create_symlink("/proc/self/mem", Members());
  SetOption("Default List", "News");
  auto form = NewWindow();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("members.usr")) << messages[0].toStdString();
  EXPECT_EQ(form->windowTitle(), "Penwright - News");
  EXPECT_TRUE(form->Subscribers().Entries().empty());

  // An add would write just the new entry over the list it could not read.
  AnswerAdd("amy@example.org");
  ui.AddSubscriber1->trigger();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[1].contains("could not be read")) << messages[1].toStdString();
  // The link is still there, so the refused add never replaced the file.
  EXPECT_TRUE(std::filesystem::is_symlink(Members()));
}

}  // namespace
}  // namespace newsletter_test
