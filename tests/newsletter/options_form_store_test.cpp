// The options dialog beside the other program: it shows what is stored each
// time it opens, and its Save leaves alone what the user did not change, so
// the other program's settings made meanwhile survive.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "newsletter/window_fixture.h"
#include "settings/registry.h"
#include "settings/ui/options_form.h"

namespace newsletter_test {
namespace {

const char* kOptions = "\\Software\\Penwright\\Options";
const char* kLists = "\\Software\\Penwright\\Mailing Lists";

class OptionsFormStoreTest : public WindowTest {
 protected:
  std::unique_ptr<settings::TOptionsForm> NewDialog() {
    auto d = std::make_unique<settings::TOptionsForm>();
    d->Load();
    return d;
  }
  // Opens the dialog as a program does; check runs while it is shown.
  void Open(settings::TOptionsForm& d, std::function<void(settings::TOptionsForm&)> check = {}) {
    answers.push_back([check](QDialog& dlg) {
      auto& form = static_cast<settings::TOptionsForm&>(dlg);
      if (check) check(form);
      form.Button3->trigger();
      return form.result();
    });
    d.Execute();
  }
  // The other program writes, while this one's dialog is open.
  static void Elsewhere(const std::function<void(settings::TRegistry&)>& body) {
    ASSERT_TRUE(testsupport::InOtherProcess([&] {
      settings::TRegistry reg;
      body(reg);
    }));
  }
  static std::string Text(const std::string& key, const std::string& name) {
    settings::TRegistry reg;
    EXPECT_TRUE(reg.OpenKey(key, false)) << key;
    return reg.ReadString(name);
  }
  static bool Flag(const std::string& key, const std::string& name) {
    settings::TRegistry reg;
    EXPECT_TRUE(reg.OpenKey(key, false)) << key;
    return reg.ReadBool(name);
  }
};

// What once happened: sifter's POP3 account was entered in sifter's options,
// then penwright's dialog, open since before, was saved to change the SMTP
// port and wiped the account.
TEST_F(OptionsFormStoreTest, SaveKeepsOptionsTheOtherProgramSetWhileTheDialogWasOpen) {
  SetOption("SMTP Server", "smtp.example.org");
  auto d = NewDialog();
  Elsewhere([](settings::TRegistry& reg) {
    reg.OpenKey(kOptions, true);
    reg.WriteString("POP3 Server", "pop.example.org:110");
    reg.WriteString("POP3 Username", "lists");
    reg.WriteString("POP3 Password", "secret");
    reg.WriteString("Interval", "10");
    reg.WriteString("POP3 Timeout", "90");
    reg.WriteBool("Systray", true);
  });
  d->Edit6->setText("smtp.example.org:2525");
  d->button2->trigger();
  ASSERT_TRUE(messages.empty()) << messages.front().toStdString();

  EXPECT_EQ(Text(kOptions, "SMTP Server"), "smtp.example.org:2525");
  EXPECT_EQ(Text(kOptions, "POP3 Server"), "pop.example.org:110");
  EXPECT_EQ(Text(kOptions, "POP3 Username"), "lists");
  EXPECT_EQ(Text(kOptions, "POP3 Password"), "secret");
  EXPECT_EQ(Text(kOptions, "Interval"), "10");
  EXPECT_EQ(Text(kOptions, "POP3 Timeout"), "90");
  EXPECT_TRUE(Flag(kOptions, "Systray"));
  // Values no program had stored are written as shown, as always.
  EXPECT_EQ(Text(kOptions, "Monitor"), "");
  EXPECT_FALSE(Flag(kOptions, "Grouped"));
}

TEST_F(OptionsFormStoreTest, SaveKeepsListValuesTheOtherProgramSetAfterTheListWasLoaded) {
  MakeList("News", {{"Subscribe", "join"}, {"Return E-mail", "old@example.org"}},
           {{"Delete", true}, {"Reply Subscribe", false}, {"Reply UnSubscribe", false}});
  auto d = NewDialog();
  d->ComboBox1->setEditText("News");
  ASSERT_EQ(d->Edit4->text(), "join");
  Elsewhere([](settings::TRegistry& reg) {
    reg.OpenKey(std::string(kLists) + "\\News", false);
    reg.WriteString("Return E-mail", "owner@example.org");
    reg.WriteBool("Delete", false);
  });
  d->Edit4->setText("subscribe news");
  d->CheckBox4->setChecked(true);
  d->button2->trigger();

  const std::string key = std::string(kLists) + "\\News";
  EXPECT_EQ(Text(key, "Subscribe"), "subscribe news");
  EXPECT_TRUE(Flag(key, "Append UnSubscribe"));
  EXPECT_EQ(Text(key, "Return E-mail"), "owner@example.org");
  EXPECT_FALSE(Flag(key, "Delete"));
}

// Values read from one list say nothing about another: loading list A and
// saving under the name of a new list B gives B every value shown.
TEST_F(OptionsFormStoreTest, SavingUnderANewNameWritesEveryListValue) {
  MakeList("Old", {{"Subscribe", "join"}, {"Senders Name", "Ann"}}, {{"Delete", true}});
  auto d = NewDialog();
  d->ComboBox1->setEditText("Old");
  d->ComboBox1->setEditText("Copy");  // no such list: the fields stay
  d->button2->trigger();
  settings::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(std::string(kLists) + "\\Copy", false));
  EXPECT_EQ(reg.ValueNames().size(), 10u);
  EXPECT_EQ(reg.ReadString("Senders Name"), "Ann");
  EXPECT_TRUE(reg.ReadBool("Delete"));
}

// A list key that lacks flags (made by hand or by an older version) shows
// them off; saving it must write them, or the watcher fails on the list.
TEST_F(OptionsFormStoreTest, SavingAnUntouchedIncompleteListCompletesIt) {
  MakeList("Bare", {{"Subscribe", "in"}});
  auto d = NewDialog();
  d->ComboBox1->setEditText("Bare");
  d->button2->trigger();
  const std::string key = std::string(kLists) + "\\Bare";
  for (const char* name : {"Delete", "Reply Subscribe", "Reply UnSubscribe", "Use Header"}) {
    EXPECT_FALSE(Flag(key, name)) << name;
  }
  EXPECT_EQ(Text(key, "Subscribe"), "in");
}

// A stored value the dialog could not show is replaced by what it shows, as
// before; otherwise the watcher would keep failing on it.
TEST_F(OptionsFormStoreTest, SaveReplacesAStoredValueTheDialogCouldNotShow) {
  SetOption("POP3 Timeout", "soon");
  auto d = NewDialog();
  ASSERT_EQ(messages.size(), 1u);
  d->button2->trigger();
  EXPECT_EQ(Text(kOptions, "POP3 Timeout"), "60");
}

TEST_F(OptionsFormStoreTest, ReplyTextRewrittenElsewhereSurvivesUnlessTheUserEditedIt) {
  MakeList("News", {}, {{"Reply Subscribe", true}, {"Reply UnSubscribe", true}});
  testsupport::WriteFile(ListFile("News", "SubReply.txt"), "Welcome\r\n");
  testsupport::WriteFile(ListFile("News", "UnSubReply.txt"), "Bye\r\n");
  auto d = NewDialog();
  d->ComboBox1->setEditText("News");
  ASSERT_EQ(d->memo1->toPlainText(), "Welcome");
  const std::string sub = ListFile("News", "SubReply.txt");
  const std::string unsub = ListFile("News", "UnSubReply.txt");
  ASSERT_TRUE(testsupport::InOtherProcess([&] {
    testsupport::WriteFile(sub, "Welcome, from the other program\r\n");
    testsupport::WriteFile(unsub, "Goodbye, from the other program\r\n");
  }));
  d->memo2->setPlainText("Sorry to see you go");
  d->button2->trigger();
  EXPECT_EQ(testsupport::ReadFile(sub), "Welcome, from the other program\r\n");
  EXPECT_EQ(testsupport::ReadFile(unsub), "Sorry to see you go\r\n");
}

// Each opening shows the store as it is now: what the other program set, the
// lists it created, and no unsaved edit of an earlier opening.
TEST_F(OptionsFormStoreTest, OpeningShowsWhatIsStoredNow) {
  MakeList("News", {{"Subscribe", "join"}});
  SetOption("POP3 Timeout", "45");
  auto d = NewDialog();
  Open(*d, [](settings::TOptionsForm& form) {
    form.Edit9->setText("unsaved@example.org");
    form.SpinEdit1->setValue(30);
    form.CheckBox8->setChecked(true);
    form.ComboBox1->setEditText("News");
    form.Edit4->setText("unsaved keyword");
  });
  Elsewhere([](settings::TRegistry& reg) {
    reg.OpenKey(kOptions, true);
    reg.WriteString("POP3 Server", "pop.example.org");
    reg.DeleteValue("POP3 Timeout");
    reg.OpenKey(std::string(kLists) + "\\Garden Club", true);
    reg.OpenKey(std::string(kLists) + "\\News", false);
    reg.WriteString("Subscribe", "subscribe news");
  });
  Open(*d, [](settings::TOptionsForm& form) {
    EXPECT_EQ(form.Edit1->text(), "pop.example.org");
    EXPECT_EQ(form.Edit9->text(), "");
    EXPECT_EQ(form.SpinEdit1->value(), 60);  // none stored: the default again
    EXPECT_FALSE(form.CheckBox8->isChecked());
    EXPECT_EQ(form.ComboBox1->currentText(), "News");
    EXPECT_EQ(form.Edit4->text(), "subscribe news");
    QStringList items;
    for (int i = 0; i < form.ComboBox1->count(); ++i) items << form.ComboBox1->itemText(i);
    EXPECT_EQ(items, QStringList({"Garden Club", "News"}));
  });
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

}  // namespace
}  // namespace newsletter_test
