// The options dialog's " Sending " group: a list's pacing values shown as a
// send run reads them, written only when the user changes them, and a value a
// run would refuse put right by a save.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <optional>

#include "newsletter/send_run.h"
#include "newsletter/window_fixture.h"
#include "platform/shell.h"
#include "settings/registry.h"
#include "settings/ui/options_form.h"

namespace newsletter_test {
namespace {

// The fixture opens the options dialog on one list and reads and writes that list's registry key
// directly, so a test can plant stored pacing text, save with button2, and compare what the key
// then holds with what ReadSendOptions accepts. StoredPacing reports each of the three values as
// its stored text or "absent", which tells a value never written apart from one written with its
// default. Tests that replace the shell launcher put it back with nullptr before they end.
class OptionsSendingTest : public WindowTest {
 protected:
  std::unique_ptr<settings::TOptionsForm> NewDialog(const std::string& list) {
    auto d = std::make_unique<settings::TOptionsForm>();
    d->Load();
    // Setting the edit text after Load picks the list whose values the dialog shows; the tests
    // switch lists the same way.
    d->ComboBox1->setEditText(QString::fromStdString(list));
    return d;
  }
  static void Store(const std::string& list, const std::string& name, const std::string& text) {
    settings::TRegistry reg;
    // A failed ASSERT here returns only from this helper, so the calling test goes on with the
    // value unwritten.
    ASSERT_TRUE(reg.OpenKey(settings::ListKey(list), false));
    reg.WriteString(name, text);
  }
  // The stored text of a value, or "absent".
  static std::string Stored(const std::string& list, const std::string& name) {
    settings::TRegistry reg;
    // EXPECT, not ASSERT, because gtest's ASSERT macros need a void function and this one returns
    // the text.
    EXPECT_TRUE(reg.OpenKey(settings::ListKey(list), false));
    return reg.ValueExists(name) ? reg.ReadString(name) : "absent";
  }
  // "Each Subscriber" is a flag: "1", "0" or "absent".
  static std::vector<std::string> StoredPacing(const std::string& list) {
    settings::TRegistry reg;
    EXPECT_TRUE(reg.OpenKey(settings::ListKey(list), false));
    // The flag is read as a bool and shown as "1" or "0", so any stored form of true compares
    // equal.
    const std::string each =
        reg.ValueExists("Each Subscriber") ? (reg.ReadBool("Each Subscriber") ? "1" : "0") : "absent";
    return {each, Stored(list, "Group Size"), Stored(list, "Messages Per Minute")};
  }
};

// each_stored left empty means the flag is never written; rate_text is what the spin box displays,
// "No limit" for a rate of 0.
struct ShownCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> stored;  // numbers, stored as text
  std::optional<bool> each_stored;
  bool each;
  int group;
  int rate;
  QString rate_text;
};

TEST_F(OptionsSendingTest, ShowsTheStoredValuesAsASendRunReadsThem) {
  // The defaults are group 5 and rate 0; text that is no number, a group of 0 and a negative pace
  // all show those defaults.
  const std::vector<ShownCase> cases = {
      {"a list from before them", {}, {}, false, 5, 0, "No limit"},
      {"all three set", {{"Group Size", "20"}, {"Messages Per Minute", "30"}}, true, true, 20, 30, "30"},
      {"no limit stored as 0", {{"Messages Per Minute", "0"}}, {}, false, 5, 0, "No limit"},
      {"flag stored off", {{"Group Size", "1"}}, false, false, 1, 0, "No limit"},
      {"group size no number", {{"Group Size", "twenty"}}, {}, false, 5, 0, "No limit"},
      {"group size 0", {{"Group Size", "0"}}, {}, false, 5, 0, "No limit"},
      {"negative pace", {{"Messages Per Minute", "-3"}}, {}, false, 5, 0, "No limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeList("News", {{"Subscribe", "join"}});
    for (const auto& [name, text] : c.stored) Store("News", name, text);
    if (c.each_stored) SetFlag(settings::ListKey("News"), "Each Subscriber", *c.each_stored);
    auto d = NewDialog("News");
    EXPECT_EQ(d->EachSubscriber->isChecked(), c.each);
    EXPECT_EQ(d->GroupSize->value(), c.group);
    EXPECT_EQ(d->GroupSize->isEnabled(), !c.each) << "no groups to size when each gets their own";
    EXPECT_EQ(d->MessagesPerMinute->value(), c.rate);
    EXPECT_EQ(d->MessagesPerMinute->text().toStdString(), c.rate_text.toStdString());
    settings::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settings::ListKey("News"), false));
    // Removing the three values makes each case start from a list without them, as the first case
    // needs.
    for (const char* name : {"Each Subscriber", "Group Size", "Messages Per Minute"}) reg.DeleteValue(name);
  }
}

TEST_F(OptionsSendingTest, AnOldListSavedUntouchedStaysWithoutTheValues) {
  MakeList("News", {{"Subscribe", "join"}}, {{"Delete", true}});
  auto d = NewDialog("News");
  // An untouched save must write none of the three, even though the dialog shows defaults for
  // them.
  d->button2->trigger();
  EXPECT_EQ(StoredPacing("News"), (std::vector<std::string>{"absent", "absent", "absent"}));
  // Another list loaded and saved, then this one: still nothing of them.
  MakeList("Other");
  d->ComboBox1->setEditText("Other");
  d->button2->trigger();
  d->ComboBox1->setEditText("News");
  d->button2->trigger();
  EXPECT_EQ(StoredPacing("News"), (std::vector<std::string>{"absent", "absent", "absent"}));
  EXPECT_EQ(StoredPacing("Other"), (std::vector<std::string>{"absent", "absent", "absent"}));
}

TEST_F(OptionsSendingTest, SavesOnlyWhatTheUserChanged) {
  MakeList("News", {{"Subscribe", "join"}});
  Store("News", "Group Size", "12");
  auto d = NewDialog("News");
  // Meanwhile penwright-settings sets a pace; the dialog still shows none.
  Store("News", "Messages Per Minute", "30");
  d->EachSubscriber->setChecked(true);
  d->button2->trigger();
  // The flag is written because it changed, 12 stays as stored, and 30 from the other writer
  // survives.
  EXPECT_EQ(StoredPacing("News"), (std::vector<std::string>{"1", "12", "30"}));
  EXPECT_EQ(newsletter::ReadSendOptions("News").Mode(), newsletter::SendMode::EachSubscriber);

  // Set back to their defaults, values the key holds are written so; the
  // pace the dialog never showed is still left alone.
  d->EachSubscriber->setChecked(false);
  d->GroupSize->setValue(5);
  d->button2->trigger();
  // The key already held these two, so the defaults are now written as "0" and "5" rather than
  // removed.
  EXPECT_EQ(StoredPacing("News"), (std::vector<std::string>{"0", "5", "30"}));

  // A new list takes only what differs from the defaults.
  d->button5->trigger();
  EXPECT_EQ(d->GroupSize->value(), 5);
  d->ComboBox1->setEditText("Fresh");
  d->MessagesPerMinute->setValue(45);
  d->button2->trigger();
  // Only the changed rate is written; ReadSendOptions supplies group size 5 itself.
  EXPECT_EQ(StoredPacing("Fresh"), (std::vector<std::string>{"absent", "absent", "45"}));
  const auto read = newsletter::ReadSendOptions("Fresh");
  EXPECT_EQ(read.messages_per_minute, 45);
  EXPECT_EQ(read.group_size, 5);
}

TEST_F(OptionsSendingTest, AValueASendRunRefusesIsReplacedByWhatTheDialogShows) {
  MakeList("News", {{"Subscribe", "join"}});
  Store("News", "Group Size", "twenty");
  Store("News", "Messages Per Minute", "-1");
  // A run refuses both stored texts, so the save writes the defaults the dialog shows although the
  // user touched nothing; the absent flag stays absent.
  EXPECT_ANY_THROW(newsletter::ReadSendOptions("News"));
  auto d = NewDialog("News");
  d->button2->trigger();
  EXPECT_EQ(StoredPacing("News"), (std::vector<std::string>{"absent", "5", "0"}));
  EXPECT_NO_THROW(newsletter::ReadSendOptions("News"));

  // One a run takes, though larger than the box goes, is left as stored.
  Store("News", "Group Size", "250000");
  auto again = NewDialog("News");
  // The box clamps what it shows to its maximum, but a run takes 250000, so the untouched save
  // keeps the stored text.
  EXPECT_EQ(again->GroupSize->value(), settings::TListPacing::kMaxGroupSize);
  again->button2->trigger();
  EXPECT_EQ(Stored("News", "Group Size"), "250000");
}

TEST_F(OptionsSendingTest, FieldHelpOfTheNewControlsAndTheTextButtons) {
  MakeList("News");
  // Static so the captureless launcher lambda can reach it.
  static std::vector<platform::ShellLaunch> launches;
  launches.clear();
  platform::SetShellLauncher([](const platform::ShellLaunch& l) {
    launches.push_back(l);
    return true;
  });
  auto d = NewDialog("News");
  d->ConfirmSubscriptions->setChecked(true);
  std::vector<std::string> shown;
  d->ShowHelpText = [&](settings::TOptionsForm&, const std::string& path) { shown.push_back(path); };
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"eachsub.dat", [&] { d->EachSubscriber->click(); }},
      // Before the box's own click, which turns the option and its button off.
      {"conftext.dat", [&] { d->EditConfirmSubscribe->click(); }},
      {"confsub.dat", [&] { d->ConfirmSubscriptions->click(); }},
  };
  for (const auto& [file, act] : cases) {
    SCOPED_TRACE(file);
    // The help file is written before each case so the path shown is one that exists.
    testsupport::WriteFile(data() + "/doc/" + file, "text");
    shown.clear();
    // ToolButton6 enters help mode; the next control click shows that control's help file and
    // leaves help mode instead of acting.
    d->ToolButton6->trigger();
    ASSERT_TRUE(d->InHelpMode());
    act();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], data() + "/doc/" + file);
    EXPECT_FALSE(d->InHelpMode());
  }
  platform::SetShellLauncher(nullptr);
  // The launcher is restored first so a failed check cannot leave the recorder installed.
  EXPECT_TRUE(launches.empty()) << "the text button opened no editor in help mode";
}

TEST_F(OptionsSendingTest, ATextButtonWithABadListNameSaysSoAndOpensNothing) {
  static int launches;
  launches = 0;
  // The comma expression counts the launch and returns true.
  platform::SetShellLauncher([](const platform::ShellLaunch&) { return ++launches, true; });
  auto d = std::make_unique<settings::TOptionsForm>();
  d->Load();
  // The slash makes the name one the text button rejects with a message before any editor is
  // launched.
  d->ComboBox1->setEditText("a/b");
  d->ConfirmSubscriptions->setChecked(true);
  d->EditConfirmSubscribe->click();
  platform::SetShellLauncher(nullptr);
  EXPECT_EQ(launches, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("cannot be a list name")) << messages[0].toStdString();
}

}  // namespace
}  // namespace newsletter_test
