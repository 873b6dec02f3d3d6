// The options dialog's safe-subscription values of a list: shown as the
// watcher reads them, written only when the user sets them, and the
// confirmation texts opened in the editor with the watcher's text to start.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "newsletter/window_fixture.h"
#include "platform/shell.h"
#include "settings/confirmation_texts.h"
#include "settings/registry.h"
#include "settings/ui/options_form.h"

namespace newsletter_test {
namespace {

// Each test runs on WindowTest's sandbox, lists and launch recording, with a fresh dialog loaded
// from the store.
class OptionsSafeSubscriptionsTest : public WindowTest {
 protected:
  std::unique_ptr<settings::TOptionsForm> NewDialog() {
    auto d = std::make_unique<settings::TOptionsForm>();
    d->Load();
    return d;
  }
  // Reads the list's safety values into a TListSafety so the tests can compare them as a whole.
  static settings::TListSafety Stored(const std::string& list) {
    settings::TRegistry reg;
    EXPECT_TRUE(reg.OpenKey(settings::ListKey(list), false));
    return settings::ReadListSafety(reg);
  }
  // Counts every value under the list's key, so that any value Save added would show.
  static size_t ValueCount(const std::string& list) {
    settings::TRegistry reg;
    EXPECT_TRUE(reg.OpenKey(settings::ListKey(list), false));
    return reg.ValueNames().size();
  }
};

TEST_F(OptionsSafeSubscriptionsTest, AListFromBeforeStaysAsItWasUnlessTheUserTurnsThemOn) {
  MakeList("News", {{"Subscribe", "join"}}, {{"Delete", true}});
  auto d = NewDialog();
  d->ComboBox1->setEditText("News");
  EXPECT_FALSE(d->ConfirmSubscriptions->isChecked());
  EXPECT_FALSE(d->HandleBounces->isChecked());
  // The shown defaults are 7 days and 3 bounces, and both spin boxes stay disabled while their
  // boxes are off.
  EXPECT_EQ(d->ConfirmationDays->value(), 7);
  EXPECT_EQ(d->BounceLimit->value(), 3);
  EXPECT_FALSE(d->ConfirmationDays->isEnabled());
  EXPECT_FALSE(d->BounceLimit->isEnabled());
  d->button2->trigger();
  // Ten is this list's value count after a save with both boxes off; any safety value written
  // would raise it.
  EXPECT_EQ(ValueCount("News"), 10u) << "nothing of the new values written";

  d->ConfirmSubscriptions->setChecked(true);
  EXPECT_TRUE(d->ConfirmationDays->isEnabled());
  EXPECT_TRUE(d->EditConfirmSubscribe->isEnabled());
  // Only ConfirmSubscriptions is on, so only the subscribe-text button is enabled.
  EXPECT_FALSE(d->EditConfirmUnsubscribe->isEnabled());
  d->ConfirmationDays->setValue(10);
  d->HandleBounces->setChecked(true);
  d->BounceLimit->setValue(5);
  d->button2->trigger();
  // The expected values read as confirm subscribe on, confirm unsubscribe off, 10 days, bounce
  // handling on and a limit of 5.
  EXPECT_EQ(Stored("News"), (settings::TListSafety{true, false, 10, true, 5}));

  // Shown again as stored, and a value turned off again is written off.
  auto again = NewDialog();
  again->ComboBox1->setEditText("News");
  EXPECT_TRUE(again->ConfirmSubscriptions->isChecked());
  EXPECT_EQ(again->ConfirmationDays->value(), 10);
  EXPECT_EQ(again->BounceLimit->value(), 5);
  again->HandleBounces->setChecked(false);
  again->button2->trigger();
  // Turning HandleBounces off writes false, while the limit of 5 is kept.
  EXPECT_EQ(Stored("News"), (settings::TListSafety{true, false, 10, false, 5}));

  // New shows the defaults.
  again->button5->trigger();
  EXPECT_FALSE(again->ConfirmSubscriptions->isChecked());
  EXPECT_EQ(again->ConfirmationDays->value(), 7);
}

TEST_F(OptionsSafeSubscriptionsTest, ConfirmationTextsOpenWithTheWatchersTextToStart) {
  MakeList("News");
  static std::vector<platform::ShellLaunch> launches;
  launches.clear();
  platform::SetShellLauncher([](const platform::ShellLaunch& l) {
    launches.push_back(l);
    return true;
  });
  // Only the unsubscribe text exists beforehand; the subscribe text is created with
  // DefaultConfirmationText(false), and the existing file keeps its own words.
  testsupport::WriteFile(ListFile("News", "ConfirmUnsubscribe.txt"), "Our own words\r\n");
  auto d = NewDialog();
  d->ComboBox1->setEditText("News");
  d->ConfirmSubscriptions->setChecked(true);
  // Both boxes are turned on so that both edit buttons are enabled when clicked.
  d->ConfirmUnsubscriptions->setChecked(true);
  d->EditConfirmSubscribe->click();
  d->EditConfirmUnsubscribe->click();
  // The launcher is reset so that later tests no longer push into the static vector.
  platform::SetShellLauncher(nullptr);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].arguments.back(), ListFile("News", "ConfirmSubscribe.txt"));
  EXPECT_EQ(launches[1].arguments.back(), ListFile("News", "ConfirmUnsubscribe.txt"));
  EXPECT_EQ(testsupport::ReadFile(ListFile("News", "ConfirmSubscribe.txt")),
            settings::DefaultConfirmationText(false));
  EXPECT_EQ(testsupport::ReadFile(ListFile("News", "ConfirmUnsubscribe.txt")), "Our own words\r\n");
}

}  // namespace
}  // namespace newsletter_test
