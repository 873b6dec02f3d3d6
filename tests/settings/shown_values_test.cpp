// Saving only what the user changed: a value the other program set while the
// editor was open survives, a value the user changed wins, and a key is never
// left without a value the editor shows.
#include "settings/shown_values.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/registry.h"
#include "support/test_support.h"

namespace settings {
namespace {

const char* kKey = "\\Software\\Penwright\\Options";

// What another program does to the stored value while the editor is open.
enum class Meanwhile { kNothing, kSetOther, kDeleted };

struct Case {
  const char* what;
  bool user_changes;
  Meanwhile meanwhile;
  bool forgotten;        // the editor could not show the stored value
  const char* expected;  // stored after the save; "" for absent
};

// Stored "read" at the start; the editor shows it, or "edited" when the user
// changes it; elsewhere it may become "other".
void RunTextCase(const Case& c) {
  TRegistry reg;
  reg.OpenKey(kKey, true);
  reg.WriteString("Monitor", "read");

  TShownValues shown;
  shown.Remember(options::kMonitor, std::string("read"));
  if (c.forgotten) shown.Forget("Monitor");
  ASSERT_TRUE(testsupport::InOtherProcess([&] {
    TRegistry other;
    other.OpenKey(kKey, true);
    if (c.meanwhile == Meanwhile::kSetOther) other.WriteString("Monitor", "other");
    if (c.meanwhile == Meanwhile::kDeleted) other.DeleteValue("Monitor");
  })) << c.what;

  const std::string now = c.user_changes ? "edited" : "read";
  shown.Save(reg, options::kMonitor, now);
  EXPECT_EQ(reg.ReadString("Monitor"), c.expected) << c.what;
}

TEST(ShownValues, SaveWritesWhatTheUserChangedAndKeepsWhatOthersSet) {
  const Case cases[] = {
      {"untouched, set elsewhere", false, Meanwhile::kSetOther, false, "other"},
      {"changed, set elsewhere too", true, Meanwhile::kSetOther, false, "edited"},
      {"changed, nothing elsewhere", true, Meanwhile::kNothing, false, "edited"},
      {"untouched, nothing elsewhere", false, Meanwhile::kNothing, false, "read"},
      // A key missing a value the editor shows gets it back, so a saved key
      // is complete (the watcher reads some values without asking).
      {"untouched, deleted elsewhere", false, Meanwhile::kDeleted, false, "read"},
      // The editor showed something else than what is stored: what it shows
      // is what the user saves.
      {"unshown, set elsewhere", false, Meanwhile::kSetOther, true, "read"},
  };
  for (const Case& c : cases) {
    testsupport::SettingsSandbox sandbox;
    RunTextCase(c);
  }
}

// After a save, what was saved is what the editor shows: a second save with
// nothing changed must not undo a value set elsewhere after the first.
TEST(ShownValues, ASavedValueCountsAsShown) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  TEditedOptions edited;
  TShownValues shown;
  RememberOptions(shown, edited);  // as a first start shows them
  edited.smtp_server = "smtp.example.org:2525";
  edited.grouped = true;
  SaveOptions(reg, edited, shown);

  ASSERT_TRUE(testsupport::InOtherProcess([] {
    TRegistry other;
    other.OpenKey(kKey, true);
    other.WriteString("SMTP Server", "mail.example.org");
    other.WriteBool("Grouped", false);
    other.WriteString("POP3 Timeout", "90");
  }));
  SaveOptions(reg, edited, shown);
  reg.OpenKey(kKey, false);
  EXPECT_EQ(reg.ReadString("SMTP Server"), "mail.example.org");
  EXPECT_FALSE(reg.ReadBool("Grouped"));
  EXPECT_EQ(reg.ReadString("POP3 Timeout"), "90");
}

// Names match without regard to case here as in the store: a value
// remembered under one spelling is the value saved under another.
TEST(ShownValues, NamesMatchWithoutRegardToCase) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  reg.OpenKey(kKey, true);
  reg.WriteBool("SysTray", true);
  TShownValues shown;
  shown.Remember(TFlag{"SYSTRAY"}, true);
  ASSERT_TRUE(testsupport::InOtherProcess([] {
    TRegistry other;
    other.OpenKey(kKey, true);
    other.WriteBool("systray", false);
  }));
  EXPECT_FALSE(shown.Save(reg, options::kSystray, true));
  EXPECT_FALSE(reg.ReadBool("Systray"));
}

// A list that did not exist when the editor read it gets all ten values.
TEST(ShownValues, ANewListIsSavedWhole) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  TShownValues shown;
  TListSettings list;
  list.name = "News";
  RememberListSettings(shown, list);  // what the fields happen to show
  SaveListSettings(reg, list, shown);
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", false);
  EXPECT_EQ(reg.ValueNames().size(), 10u);
}

}  // namespace
}  // namespace settings
