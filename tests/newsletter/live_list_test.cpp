// The subscriber list shown while the watcher program changes members.usr:
// the list follows the file, and no edit of the window loses what the other
// program wrote meanwhile.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <chrono>

#include "lists/subscriber_file.h"
#include "newsletter/open_dialog.h"
#include "newsletter/subscriber_dialogs.h"
#include "newsletter/window_fixture.h"

namespace newsletter_test {
namespace {

using Entries = std::vector<std::string>;

class LiveListTest : public WindowTest {
 protected:
  ~LiveListTest() override { newsletter::TOpenDialog::SetHook(nullptr); }
  std::unique_ptr<newsletter::TForm1> WindowWith(const std::string& members) {
    MakeList("News");
    testsupport::WriteFile(Members(), members);
    SetOption("Default List", "News");
    return NewWindow();
  }
  std::string Members() const { return ListFile("News", "members.usr"); }
  // What the watcher program does to the file.
  void OtherProgramAdds(const std::string& address) { lists::TSubscriberFile(Members()).Add(address); }
  void OtherProgramRemoves(const std::string& address) { lists::TSubscriberFile(Members()).Remove(address); }
  // Runs the window's events until the condition holds (at most a few seconds).
  static bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return true;
  }
  QString Selected() const {
    QListWidgetItem* item = ui.ListBox1->currentItem();
    return item && item->isSelected() ? item->text() : QString();
  }
  void AnswerYes() {
    answers.push_back([](QDialog&) { return int(QDialog::Accepted); });
  }
};

TEST_F(LiveListTest, AnAddressAppendedOnDiskAppearsAndAFollowingAddKeepsIt) {
  auto form = WindowWith("b@x.org\r\nd@x.org\r\n");
  ui.ListBox1->setCurrentRow(1);
  OtherProgramAdds("new@x.org");
  ASSERT_TRUE(Eventually([&] { return form->Subscribers().Count() == 3; }));
  EXPECT_EQ(form->Subscribers().Entries(), (Entries{"b@x.org", "d@x.org", "new@x.org"}));
  EXPECT_EQ(Selected(), "d@x.org");  // the selection stays where it was
  EXPECT_EQ(form->Panel(2), "Subscribers: 2/3");

  AnswerAdd("c@x.org");
  ui.AddSubscriber1->trigger();
  EXPECT_EQ(testsupport::ReadFile(Members()), "b@x.org\r\nc@x.org\r\nd@x.org\r\nnew@x.org\r\n");
  EXPECT_EQ(form->Subscribers().Entries(), (Entries{"b@x.org", "c@x.org", "d@x.org", "new@x.org"}));

  // The file replaced again (the watch on the file went with the old one).
  OtherProgramRemoves("b@x.org");
  ASSERT_TRUE(Eventually([&] { return form->Subscribers().Count() == 3; }));
  EXPECT_TRUE(messages.empty());
}

// The other program appends one address and removes another while the
// window still shows the list as it was; each edit keeps both changes.
TEST_F(LiveListTest, NoEditLosesWhatTheOtherProgramWroteMeanwhile) {
  const std::string import = sandbox_.dir() / "import.txt";
  testsupport::WriteFile(import, "c@x.org\r\n");
  struct Case {
    const char* edit;
    int select;  // row selected before the other program writes
    std::function<void()> run;
    const char* file;
  };
  const Case cases[] = {
      {"add", -1,
       [&] {
         AnswerAdd("c@x.org");
         ui.AddSubscriber1->trigger();
       },
       "a@x.org\r\nc@x.org\r\nm@x.org\r\nsifter@x.org\r\n"},
      {"modify", 0,
       [&] {
         AnswerAdd("aa@x.org");
         ui.ModifySubscriber1->trigger();
       },
       "aa@x.org\r\nm@x.org\r\nsifter@x.org\r\n"},
      {"delete", 1,
       [&] {
         AnswerYes();
         ui.DeleteSubscriber1->trigger();
       },
       "a@x.org\r\nsifter@x.org\r\n"},
      {"import", -1, [&] { ui.Importintoselectedlist1->trigger(); },
       "a@x.org\r\nc@x.org\r\nm@x.org\r\nsifter@x.org\r\n"},
  };
  newsletter::TOpenDialog::SetHook([&](const newsletter::TOpenDialog&) { return QString::fromStdString(import); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    auto form = WindowWith("a@x.org\r\nm@x.org\r\nz@x.org\r\n");
    if (c.select >= 0) ui.ListBox1->setCurrentRow(c.select);
    // No event runs in between: the window has not noticed the change.
    OtherProgramAdds("sifter@x.org");
    OtherProgramRemoves("z@x.org");
    c.run();
    EXPECT_EQ(testsupport::ReadFile(Members()), c.file);
    EXPECT_EQ(form->Subscribers().Entries(), lists::TSubscriberFile(Members()).Read());
    EXPECT_TRUE(answers.empty());
  }
}

TEST_F(LiveListTest, RefreshAndPickingTheShownListAgainReadTheFile) {
  auto form = WindowWith("a@x.org\r\n");
  ui.RichEdit1->setPlainText("draft");
  const struct {
    const char* how;
    std::function<void()> reload;
  } cases[] = {
      {"Refresh Subscriber List", [&] { ui.RefreshSubscriberList1->trigger(); }},
      {"the same list picked again", [&] { emit ui.ComboBox2->textActivated("News"); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string address = "new" + std::to_string(++n) + "@x.org";
    OtherProgramAdds(address);  // no event runs: only the command can show it
    c.reload();
    EXPECT_EQ(form->Subscribers().Entries().back(), address);
  }
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "draft");  // no list selection
}

TEST_F(LiveListTest, ModifyIsOfferedExactlyWhileAnEntryIsSelected) {
  auto form = WindowWith("ann@x.org\r\nbob@x.org\r\n");
  struct Step {
    const char* what;
    std::function<void()> run;
    bool offered;
  };
  const Step steps[] = {
      {"at start", [] {}, false},
      {"an entry clicked", [&] { ui.ListBox1->setCurrentRow(1); }, true},
      {"the focus elsewhere", [&] { form->Subscribers().ListBox1Exit(); }, true},
      {"the selection cleared", [&] { ui.ListBox1->clearSelection(); }, false},
      {"an entry found",
       [&] {
         answers.push_back([](QDialog& d) {
           static_cast<newsletter::TFindUser&>(d).Edit1->setText("ann");
           return int(QDialog::Accepted);
         });
         ui.Find1->trigger();
       },
       true},
      {"the entry removed on disk",
       [&] {
         OtherProgramRemoves("ann@x.org");
         ASSERT_TRUE(Eventually([&] { return form->Subscribers().Count() == 1; }));
       },
       false},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(ui.ModifySubscriber1->isEnabled(), s.offered) << s.what;
    EXPECT_EQ(ui.ModifySubscriber2->isEnabled(), s.offered) << s.what;
  }
}

}  // namespace
}  // namespace newsletter_test
