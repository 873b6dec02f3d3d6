// The options dialog on real widgets: load, list load, New, Save, Delete,
// Close and the header editor.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "newsletter/window_fixture.h"
#include "platform/shell.h"
#include "settings/registry.h"
#include "settings/ui/options_form.h"
#include "platform/secret_store.h"
#include "support/memory_keyring.h"

namespace newsletter_test {
namespace {

// Builds on WindowTest, whose messages, answers, dialogs_shown, MakeList, ListFile, SetOption and
// data() the tests below use.
class OptionsFormTest : public WindowTest {
 protected:
  // Load fills the widgets from the store; each call builds a new dialog, which the tests use to
  // stand for the next run.
  std::unique_ptr<settings::TOptionsForm> NewDialog() {
    auto d = std::make_unique<settings::TOptionsForm>();
    d->Load();
    return d;
  }
  // Each prefix passes through ComboBox1's edit-text handling, so any reaction to an intermediate
  // text, such as loading a list whose name matches, happens as it would under real typing.
  static void Type(QComboBox* box, const QString& text) {
    // As the user types: the text grows one character at a time.
    box->setEditText("");
    for (int i = 1; i <= text.size(); ++i) box->setEditText(text.left(i));
  }
  std::string ListValue(const std::string& list, const std::string& name) {
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\" + list, false);
    return reg.ReadString(name);
  }
};

TEST_F(OptionsFormTest, NewListSaveWritesEveryListValueTheFoldersAndTheReplyText) {
  auto d = NewDialog();
  // button5 is New; it turns on CheckBox4 (Append Unsubscribe) and CheckBox3 (Delete) as the
  // defaults of a fresh list.
  d->button5->trigger();
  EXPECT_TRUE(d->CheckBox4->isChecked());
  EXPECT_TRUE(d->CheckBox3->isChecked());
  Type(d->ComboBox1, "News");
  d->Edit4->setText("subscribe news");
  d->Edit5->setText("leave news");
  d->Edit7->setText("owner@example.org");
  d->Edit8->setText("The Owner");
  // With CheckBox1 (Reply Subscribe) on, memo1 is written to SubReply.txt, while UnSubReply.txt
  // stays unwritten.
  d->CheckBox1->setChecked(true);
  d->memo1->setPlainText("Welcome!\nSecond line");
  d->Edit6->setText("smtp.example.org:2525");
  // Interval is a plain text field, so "ten" is stored unchanged with no number check.
  d->Edit10->setText("ten");
  d->button2->trigger();
  // The streamed message is evaluated only when the assertion fails, that is when messages is not
  // empty, so front() is never called on an empty list.
  ASSERT_TRUE(messages.empty()) << messages.front().toStdString();

  settings::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", false));
  EXPECT_EQ(reg.ReadString("Subscribe"), "subscribe news");
  EXPECT_EQ(reg.ReadString("Unsubscribe"), "leave news");
  EXPECT_EQ(reg.ReadString("Return E-mail"), "owner@example.org");
  EXPECT_EQ(reg.ReadString("Senders Name"), "The Owner");
  // The watcher reads these flags without asking whether they exist.
  const std::vector<std::pair<std::string, bool>> flags = {
      {"Reply Subscribe", true}, {"Reply Unsubscribe", false}, {"Append Unsubscribe", true},
      {"Delete", true},          {"Use Header", false},        {"Use Signature", false}};
  // All six flags must exist as values, the false ones too; New's defaults plus CheckBox1 give
  // Reply Subscribe, Append Unsubscribe and Delete on.
  for (const auto& [name, want] : flags) {
    ASSERT_TRUE(reg.ValueExists(name)) << name;
    EXPECT_EQ(reg.ReadBool(name), want) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(data() + "/Mailing Lists/News"));
  // memo1's "\n" line breaks are stored as CRLF, and a closing CRLF is added.
  EXPECT_EQ(testsupport::ReadFile(ListFile("News", "SubReply.txt")), "Welcome!\r\nSecond line\r\n");
  EXPECT_FALSE(testsupport::Exists(ListFile("News", "UnSubReply.txt")));  // its box is off

  reg.OpenKey("\\Software\\Penwright\\Options", false);
  EXPECT_EQ(reg.ReadString("SMTP Server"), "smtp.example.org:2525");
  EXPECT_EQ(reg.ReadString("Interval"), "ten");  // stored as typed
  // SpinEdit1 was left at its default of 60, which is stored as the text "60".
  EXPECT_EQ(reg.ReadString("POP3 Timeout"), "60");
  EXPECT_FALSE(reg.ReadBool("SysTray"));
  EXPECT_FALSE(reg.ReadBool("Grouped"));
}

TEST_F(OptionsFormTest, SaveWithoutListNameWritesOnlyTheOptions) {
  auto d = NewDialog();
  d->Edit9->setText("lists@example.org");
  d->SpinEdit1->setValue(45);
  d->CheckBox5->setChecked(true);
  d->CheckBox8->setChecked(true);
  d->button2->trigger();
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists", false);
  // With an empty list name, Save creates no key under Mailing Lists but still writes the options.
  EXPECT_TRUE(reg.KeyNames().empty());
  reg.OpenKey("\\Software\\Penwright\\Options", false);
  EXPECT_EQ(reg.ReadString("Monitor"), "lists@example.org");
  EXPECT_EQ(reg.ReadString("POP3 Timeout"), "45");
  EXPECT_TRUE(reg.ReadBool("Systray"));

  // A new dialog (the next run) shows what was saved.
  auto again = NewDialog();
  EXPECT_EQ(again->Edit9->text(), "lists@example.org");
  EXPECT_EQ(again->SpinEdit1->value(), 45);
  EXPECT_TRUE(again->CheckBox5->isChecked());
  // Grouped sending stays on through a later save of the dialog.
  EXPECT_TRUE(again->CheckBox8->isChecked());
  // CheckBox8 is not touched in this dialog, so Grouped stays true only because the reload showed
  // it checked.
  again->button2->trigger();
  reg.OpenKey("\\Software\\Penwright\\Options", false);
  EXPECT_TRUE(reg.ReadBool("Grouped"));
}

TEST_F(OptionsFormTest, TypingAnExistingNameInOtherCaseLoadsThatList) {
  MakeList("Garden Club", {{"Subscribe", "join"}, {"Unsubscribe", "leave"}, {"Return E-mail", "g@example.org"}},
           {{"Reply Subscribe", true}, {"Use Header", true}, {"Delete", false}});
  testsupport::WriteFile(ListFile("Garden Club", "SubReply.txt"), "Hello gardener\r\nBye\r\n");
  auto d = NewDialog();
  // The combo box lists the stored list names, here just Garden Club.
  EXPECT_EQ(d->ComboBox1->count(), 1);
  // The name is typed in lower case; the match ignores case and loads every field of the list.
  Type(d->ComboBox1, "garden club");
  EXPECT_EQ(d->Edit4->text(), "join");
  EXPECT_EQ(d->Edit5->text(), "leave");
  EXPECT_EQ(d->Edit7->text(), "g@example.org");
  EXPECT_TRUE(d->CheckBox1->isChecked());
  // CheckBox6 (Use Header) is shown on, and Button6 follows it.
  EXPECT_TRUE(d->CheckBox6->isChecked());
  EXPECT_TRUE(d->Button6->isEnabled());
  // Delete is stored as false, so CheckBox3 shows it off.
  EXPECT_FALSE(d->CheckBox3->isChecked());
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0].toStdString());
  // The file's CRLF lines are shown with "\n" and without the final line break.
  EXPECT_EQ(d->memo1->toPlainText(), "Hello gardener\nBye");
  // No UnSubReply.txt exists, so memo2 falls back to the form's default unsubscribe text.
  EXPECT_EQ(d->memo2->toPlainText(), settings::TOptionsForm::DefaultUnsubscribeReply());
}

TEST_F(OptionsFormTest, ListWithoutFlagValuesShowsThemOff) {
  MakeList("Full", {}, {{"Delete", true}, {"Reply Subscribe", true}, {"Reply UnSubscribe", true}});
  MakeList("Bare", {{"Subscribe", "in"}});
  auto d = NewDialog();
  d->ComboBox1->setEditText("Full");
  ASSERT_TRUE(d->CheckBox3->isChecked());
  // Switching from Full to Bare clears the boxes instead of keeping Full's values, because a flag
  // that is absent is shown as off.
  d->ComboBox1->setEditText("Bare");
  EXPECT_FALSE(d->CheckBox3->isChecked());
  EXPECT_FALSE(d->CheckBox1->isChecked());
  EXPECT_FALSE(d->CheckBox2->isChecked());
}

TEST_F(OptionsFormTest, DeleteRemovesTheKeyButKeepsTheFolderForARecreatedList) {
  MakeList("Old", {{"Subscribe", "in"}});
  testsupport::WriteFile(ListFile("Old", "members.usr"), "a@example.org\r\n");
  auto d = NewDialog();
  d->ComboBox1->setEditText("Old");
  d->Edit7->setText("kept@example.org");
  // button1 is Delete: it clears the list name and the list fields such as Edit4, empties the
  // combo box and removes the key, but leaves Edit7 and the list's folder with members.usr.
  d->button1->trigger();
  EXPECT_EQ(d->ComboBox1->currentText(), "");
  EXPECT_EQ(d->Edit4->text(), "");
  EXPECT_EQ(d->Edit7->text(), "kept@example.org");  // other fields keep their content
  EXPECT_EQ(d->ComboBox1->count(), 0);
  settings::TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\Software\\Penwright\\Mailing Lists\\Old"));
  EXPECT_TRUE(testsupport::Exists(ListFile("Old", "members.usr")));

  // Once the key is gone, retyping the name loads nothing; Save then recreates the key and leaves
  // the existing members file untouched.
  Type(d->ComboBox1, "Old");  // nothing to load any more
  EXPECT_EQ(d->Edit4->text(), "");
  d->button2->trigger();
  EXPECT_TRUE(reg.KeyExists("\\Software\\Penwright\\Mailing Lists\\Old"));
  EXPECT_EQ(testsupport::ReadFile(ListFile("Old", "members.usr")), "a@example.org\r\n");
}

TEST_F(OptionsFormTest, HeaderButtonFollowsItsBoxAndOpensTheHeaderInTheEditor) {
  MakeList("News");
  // The vector is static so that the capture-less lambda can reach it, and it is cleared first
  // because a static outlives a single test run.
  static std::vector<platform::ShellLaunch> launches;
  launches.clear();
  platform::SetShellLauncher([](const platform::ShellLaunch& l) {
    launches.push_back(l);
    return true;
  });
  auto d = NewDialog();
  // With no list loaded, both the header button and the signature button start disabled.
  EXPECT_FALSE(d->Button6->isEnabled());
  EXPECT_FALSE(d->Button8->isEnabled());
  d->CheckBox6->setChecked(true);
  // Button6 follows CheckBox6 even before a list is chosen.
  EXPECT_TRUE(d->Button6->isEnabled());
  d->ComboBox1->setEditText("News");
  // The box is set again because loading News, which has no Use Header value, shows it off.
  d->CheckBox6->setChecked(true);
  d->Button6->click();
  d->CheckBox7->setChecked(true);
  d->Button8->click();
  // The launcher is reset so that later tests no longer push into the static vector.
  platform::SetShellLauncher(nullptr);
  ASSERT_EQ(launches.size(), 2u);
  // The last argument of each launch is the file to edit, taken from the list's folder: header.txt
  // first, then signature.txt.
  EXPECT_EQ(launches[0].arguments.back(), ListFile("News", "header.txt"));
  EXPECT_EQ(launches[1].arguments.back(), ListFile("News", "signature.txt"));
  // The header file is created before it is handed to the editor.
  EXPECT_TRUE(testsupport::Exists(ListFile("News", "header.txt")));
}

TEST_F(OptionsFormTest, UnusableStoredOptionIsReportedAndTheRestStillLoads) {
  MakeList("News");
  {
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    reg.WriteString("POP3 Timeout", "soon");
    reg.WriteString("Systray", "yes");  // a flag stored as text
    reg.WriteString("Interval", "5");
  }
  auto d = NewDialog();
  // The two unusable values, a text in the timeout and a text in a flag, are reported together in
  // a single message that names both.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("soon")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("Systray", Qt::CaseInsensitive)) << messages[0].toStdString();
  // The widgets for the unusable values fall back to 60 and unchecked, while the valid Interval
  // and the list still load.
  EXPECT_EQ(d->SpinEdit1->value(), 60);
  EXPECT_FALSE(d->CheckBox5->isChecked());
  EXPECT_EQ(d->Edit10->text(), "5");
  EXPECT_EQ(d->ComboBox1->count(), 1);
}

TEST_F(OptionsFormTest, ExecuteShowsModallyAndCallsBackAfterClose) {
  auto d = NewDialog();
  int closed = 0;
  d->OnClosed = [&](settings::TOptionsForm&) { ++closed; };
  // This answer acts as the user while Execute runs modally, pressing Button3 (Close); the form's
  // result becomes Execute's return value.
  answers.push_back([](QDialog& dlg) {
    auto& form = static_cast<settings::TOptionsForm&>(dlg);
    // Execute sets OptionsCaller to "Yes" before the dialog is shown.
    EXPECT_EQ(form.OptionsCaller, "Yes");
    form.Button3->trigger();  // Close
    return form.result();
  });
  EXPECT_EQ(d->Execute(), QDialog::Accepted);
  EXPECT_EQ(closed, 1);
  // dialogs_shown records the object name of each dialog executed, and only this one appears.
  EXPECT_EQ(dialogs_shown, std::vector<QString>{"OptionsForm"});
}

}  // namespace
}  // namespace newsletter_test

namespace newsletter_test {
namespace {

TEST_F(OptionsFormTest, ListNameThatIsNoFolderNameIsRefusedBeforeAnythingIsWritten) {
  // Parent references, either slash and a tab are all refused as folder names.
  const char* names[] = {"../escape", "a\\b", "a/b", "..", "tab\there"};
  auto d = NewDialog();
  // Reply Subscribe is on, so an accepted name would also write a reply file, and its absence is
  // checked too.
  d->CheckBox1->setChecked(true);
  for (const char* name : names) {
    messages.clear();
    d->ComboBox1->setEditText(name);
    d->button2->trigger();
    // Each name gives exactly one message, so the refusal comes before any other complaint or
    // write.
    ASSERT_EQ(messages.size(), 1u) << name;
    EXPECT_TRUE(messages[0].contains("cannot be a list name")) << name;
  }
  settings::TRegistry reg;
  // Passing true opens the parent key even when nothing was made, so KeyNames can show it is
  // empty.
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists", true);
  EXPECT_TRUE(reg.KeyNames().empty());
  EXPECT_FALSE(testsupport::Exists(data() + "/escape"));
  // Not even the Mailing Lists folder was created, so the check came before any directory work.
  EXPECT_FALSE(testsupport::Exists(data() + "/Mailing Lists"));
}

}  // namespace
}  // namespace newsletter_test

namespace newsletter_test {
namespace {

// The dialog says where passwords are kept, shows them as dots only, and
// its Save moves a stored password into a keyring that answers.
TEST_F(OptionsFormTest, PasswordsAreHiddenAndTheDialogSaysWhereTheyLive) {
  // Each case pairs whether a keyring is installed with the place the dialog names and with what
  // the settings hold afterwards.
  struct Case {
    const char* what;
    bool keyring;
    const char* place;           // part of the dialog's sentence
    const char* stored_after;    // the store's copy after Save
  };
  const Case cases[] = {
      {"no keyring", false, "settings file", "pop-secret"},
      {"a keyring", true, "desktop keyring", "<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case uses its own sandbox, so the first case's Save cannot affect the second.
    testsupport::SettingsSandbox fresh;
    SetOption("POP3 Password", "pop-secret");
    auto keyring = std::make_shared<testsupport::MemoryKeyring>();
    // Without a keyring the secret store stays unset, and the password remains in the settings.
    if (c.keyring) platform::SetSecretStore(keyring);
    auto d = NewDialog();
    // Both password fields echo as dots, whichever store holds the passwords.
    for (QLineEdit* field : {d->Edit3, d->SmtpPassword}) EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d->Edit3->text(), "pop-secret");
    EXPECT_TRUE(d->PasswordPlace->text().contains(c.place)) << d->PasswordPlace->text().toStdString();
    d->button2->trigger();
    // The store is reset before reading, so the next case and later tests see no keyring.
    platform::SetSecretStore(nullptr);
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", false);
    // ValueExists tells a removed value from an empty one: with a keyring, Save moves the password
    // out of the settings and into the keyring.
    EXPECT_EQ(reg.ValueExists("POP3 Password") ? reg.ReadString("POP3 Password") : "<absent>", c.stored_after);
    if (c.keyring) {
      EXPECT_EQ(keyring->entries["POP3 Password"], "pop-secret");
    }
  }
}

}  // namespace
}  // namespace newsletter_test

namespace newsletter_test {
namespace {

// A keyring that fails to give the passwords leaves the fields empty and
// says why; saving the other options then writes nothing over them.
TEST_F(OptionsFormTest, AKeyringThatFailsIsSaidAndItsPasswordsAreNotOverwritten) {
  auto keyring = std::make_shared<testsupport::MemoryKeyring>();
  keyring->entries["SMTP Password"] = "kept-secret";
  // The entry exists, but every read of it fails.
  keyring->fail_reads = true;
  platform::SetSecretStore(keyring);
  auto d = NewDialog();
  // The failed read leaves the field empty, and PasswordPlace names the password it could not get.
  EXPECT_EQ(d->SmtpPassword->text(), "");
  EXPECT_TRUE(d->PasswordPlace->text().contains("did not give the SMTP Password"))
      << d->PasswordPlace->text().toStdString();
  d->Edit9->setText("lists@example.org");
  // Saving with the empty field must write neither to the keyring nor to the settings: writes
  // stays 0, the entry is kept, and no settings value appears.
  d->button2->trigger();
  platform::SetSecretStore(nullptr);
  EXPECT_EQ(keyring->entries["SMTP Password"], "kept-secret");
  EXPECT_EQ(keyring->writes, 0);
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Options", false);
  EXPECT_FALSE(reg.ValueExists("SMTP Password"));
  EXPECT_EQ(reg.ReadString("Monitor"), "lists@example.org");
}

}  // namespace
}  // namespace newsletter_test
