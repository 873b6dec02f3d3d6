#include "settings/schema.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "platform/exceptions.h"
#include "settings/registry.h"
#include "support/test_support.h"

namespace settings {
namespace {

using Names = std::set<std::string>;  // compared with their capitals

Names StoredNames(TRegistry& reg, const std::string& key) {
  EXPECT_TRUE(reg.OpenKey(key, false)) << key;
  const std::vector<std::string> names = reg.ValueNames();
  return Names(names.begin(), names.end());
}

// Users' stores hold the names as the programs have always written them; a
// constant "tidied" to other capitals would write a second spelling that the
// older copies and penwright-settings scripts do not expect.
TEST(Schema, SavingWritesEveryValueUnderItsStoredSpelling) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  TEditedOptions options;
  options.monitor = "lists@example.org";
  options.pop3_timeout = 45;
  options.interval = "ten";  // stored as typed
  options.systray = true;
  WriteOptions(reg, options);
  TListSettings list;
  list.name = "News";
  list.reply_unsubscribe = true;
  list.append_unsubscribe = true;
  WriteListSettings(reg, list);

  EXPECT_EQ(StoredNames(reg, "\\Software\\Penwright\\Options\\"),
            (Names{"Monitor", "POP3 Server", "POP3 Username", "POP3 Password", "SMTP Server", "POP3 Timeout",
                   "Interval", "Grouped", "Systray", "POP3 Security", "SMTP Security", "SMTP Username",
                   "SMTP Password"}));
  EXPECT_EQ(StoredNames(reg, "\\Software\\Penwright\\Mailing Lists\\News\\"),
            (Names{"Subscribe", "Unsubscribe", "Return E-mail", "Senders Name", "Reply Subscribe",
                   "Reply UnSubscribe", "Append UnSubscribe", "Delete", "Use Header", "Use Signature"}));

  reg.OpenKey("\\Software\\Penwright\\Options", false);
  EXPECT_EQ(reg.ReadString("POP3 Timeout"), "45");  // a number is decimal text
  EXPECT_EQ(reg.ReadString("Interval"), "ten");
  EXPECT_TRUE(reg.ReadBool("Systray"));
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", false);
  EXPECT_TRUE(reg.ReadBool("Reply UnSubscribe"));
  EXPECT_TRUE(reg.ReadBool("Append UnSubscribe"));
  EXPECT_FALSE(reg.ReadBool("Delete"));
}

// A store written by earlier versions and by hand: key paths with and
// without the trailing "\", and the odd names under the capitals their
// readers used. Everything must still be found.
TEST(Schema, ReadsAStoreWrittenWithOtherSpellings) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  reg.OpenKey("Software\\Penwright\\Options\\", true);
  reg.WriteString("Path", "/srv/lists");
  reg.WriteBool("SysTray", true);
  reg.WriteString("pop3 timeout", "90");
  reg.WriteString("Interval", "15");
  reg.WriteString("Top", "oops");
  reg.WriteString("subscriber pane width", "260");
  reg.WriteBool("passwords in keyring", true);
  reg.OpenKey("\\software\\penwright\\mailing lists\\Garden Club", true);
  reg.WriteString("SUBSCRIBE", "join");
  reg.WriteBool("Reply Unsubscribe", true);
  reg.WriteBool("Append Unsubscribe", true);
  reg.WriteBool("Delete", true);
  reg.WriteBool("Reply Subscribe", false);
  reg.WriteBool("each subscriber", true);
  reg.WriteString("GROUP SIZE", "12");
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\Garden Club\\Saved\\", true);
  reg.WriteString("Spring issue", "");

  struct Case {
    const char* what;
    std::function<std::string(TRegistry&)> read;
    std::string expected;
  };
  auto text = [](auto v) { return [v](TRegistry& r) { return Read(r, v); }; };
  auto flag = [](TFlag v) {
    return [v](TRegistry& r) {
      const auto f = ReadIfExists(r, v);
      return f ? (*f ? std::string("on") : std::string("off")) : std::string("absent");
    };
  };
  const Case options_cases[] = {
      {"data folder", text(options::kPath), "/srv/lists"},
      {"tray flag written as SysTray", flag(options::kSystray), "on"},
      {"grouped never written", flag(options::kGrouped), "absent"},
      {"time-out in other capitals",
       [](TRegistry& r) { return std::to_string(*ReadIfExists(r, options::kPop3Timeout)); }, "90"},
      {"interval as a number", [](TRegistry& r) { return std::to_string(Read(r, options::kInterval)); }, "15"},
      {"a window value kept as text", text(options::kTop.AsText()), "oops"},
      {"keyring flag in other capitals", flag(options::kPasswordsInKeyring), "on"},
      {"subscriber list width in other capitals",
       [](TRegistry& r) { return std::to_string(Read(r, options::kSubscriberPaneWidth)); }, "260"},
  };
  ASSERT_TRUE(reg.OpenKey(kOptionsKey, false));
  for (const Case& c : options_cases) EXPECT_EQ(c.read(reg), c.expected) << c.what;

  const Case list_cases[] = {
      {"keyword in capitals", text(list_values::kSubscribe), "join"},
      {"reply flag without the capital S", flag(list_values::kReplyUnsubscribe), "on"},
      {"footer flag without the capital S", flag(list_values::kAppendUnsubscribe), "on"},
      {"header flag never written", flag(list_values::kUseHeader), "absent"},
      {"per-subscriber flag in small letters", flag(list_values::kEachSubscriber), "on"},
      {"group size in capitals", [](TRegistry& r) { return std::to_string(Read(r, list_values::kGroupSize)); }, "12"},
      {"rate never written",
       [](TRegistry& r) { return ReadIfExists(r, list_values::kMessagesPerMinute) ? "present" : "absent"; },
       "absent"},
  };
  ASSERT_TRUE(reg.OpenKey(ListKey("garden club"), false));
  for (const Case& c : list_cases) EXPECT_EQ(c.read(reg), c.expected) << c.what;

  const TListSettings list = ReadListSettings(reg, "Garden Club");
  EXPECT_EQ(list.subscribe, "join");
  EXPECT_TRUE(list.reply_unsubscribe);
  EXPECT_TRUE(list.delete_mail);
  EXPECT_FALSE(list.reply_subscribe);

  ASSERT_TRUE(reg.OpenKey(SavedKey("Garden Club"), false));
  EXPECT_EQ(reg.ValueNames(), (std::vector<std::string>{"Spring issue"}));
}

// Readers that must survive an absent value ask ReadIfExists; the plain reads
// keep the store's rules (absent text is empty, an absent flag fails), and a
// value of the wrong type fails either way rather than passing for absent.
TEST(Schema, AbsentAndMistypedValues) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  reg.OpenKey(ListKey("News"), true);
  reg.WriteString("Use Header", "yes");  // a flag stored as text
  reg.WriteBool("Unsubscribe", true);    // a text stored as a flag

  EXPECT_FALSE(ReadIfExists(reg, list_values::kReturnEmail));
  EXPECT_FALSE(ReadIfExists(reg, list_values::kDelete));
  EXPECT_FALSE(ReadIfExists(reg, options::kPop3Timeout));
  EXPECT_EQ(Read(reg, list_values::kReturnEmail), "");

  struct Failure {
    const char* what;
    std::function<void()> read;
  };
  const Failure raises_registry_error[] = {
      {"absent flag", [&] { Read(reg, list_values::kDelete); }},
      {"flag stored as text", [&] { ReadIfExists(reg, list_values::kUseHeader); }},
      {"text stored as a flag", [&] { ReadIfExists(reg, list_values::kUnsubscribe); }},
  };
  for (const Failure& f : raises_registry_error) EXPECT_THROW(f.read(), ERegistryException) << f.what;

  reg.OpenKey(kOptionsKey, true);
  reg.WriteString("Interval", "ten");
  EXPECT_THROW(Read(reg, options::kInterval), platform::EConvertError);
  EXPECT_THROW(Read(reg, options::kPop3Timeout), platform::EConvertError);  // absent is no number either
  EXPECT_EQ(Read(reg, options::kInterval.AsText()), "ten");
}

// The watcher's reading of a list: the three flags it acts on are required,
// because a list saved by the options dialog always has them.
TEST(Schema, WatcherReadingNeedsTheFlagsTheDialogWrites) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  TListSettings saved;
  saved.name = "News";
  saved.subscribe = "join news";
  saved.unsubscribe = "leave news";
  saved.return_email = "owner@example.org";
  saved.senders_name = "The Owner";
  saved.delete_mail = true;
  saved.reply_subscribe = true;
  saved.use_signature = true;  // not the watcher's business
  WriteListSettings(reg, saved);

  const TListSettings read = ReadListSettings(reg, "NEWS");
  EXPECT_EQ(read.name, "NEWS");
  EXPECT_EQ(read.subscribe, saved.subscribe);
  EXPECT_EQ(read.unsubscribe, saved.unsubscribe);
  EXPECT_EQ(read.return_email, saved.return_email);
  EXPECT_EQ(read.senders_name, saved.senders_name);
  EXPECT_TRUE(read.delete_mail);
  EXPECT_TRUE(read.reply_subscribe);
  EXPECT_FALSE(read.reply_unsubscribe);
  EXPECT_FALSE(read.use_signature);

  for (const char* missing : {"Delete", "Reply Subscribe", "Reply UnSubscribe"}) {
    WriteListSettings(reg, saved);
    reg.OpenKey(ListKey("News"), false);
    reg.DeleteValue(missing);
    try {
      ReadListSettings(reg, "News");
      ADD_FAILURE() << missing;
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace settings

namespace settings {
namespace {

// The safety values: a list saved before they existed reads as today's
// dialogue (all off, the default numbers), the stored spellings are found in
// other capitals, and a damaged number falls back to its default or range
// instead of stopping the watcher's cycle.
TEST(Schema, ListSafetyValues) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> texts;  // stored as text
    std::vector<std::pair<std::string, bool>> flags;
    TListSafety expected;
  } cases[] = {
      {"a list from before: nothing stored", {}, {}, TListSafety{}},
      {"every value as the dialog writes it",
       {{"Confirmation Days", "10"}, {"Bounce Limit", "5"}},
       {{"Confirm Subscriptions", true}, {"Confirm Unsubscriptions", true}, {"Handle Bounces", true}},
       {true, true, 10, true, 5}},
      {"other capitals", {{"confirmation days", "2"}}, {{"HANDLE BOUNCES", true}}, {false, false, 2, true, 3}},
      {"numbers that are none", {{"Confirmation Days", "a week"}, {"Bounce Limit", ""}}, {}, TListSafety{}},
      {"numbers out of range", {{"Confirmation Days", "0"}, {"Bounce Limit", "100000"}}, {},
       {false, false, 1, false, 100}},
  };
  for (const auto& c : cases) {
    reg.DeleteKey(ListKey("News"));
    reg.OpenKey(ListKey("News"), true);
    for (const auto& [name, text] : c.texts) reg.WriteString(name, text);
    for (const auto& [name, flag] : c.flags) reg.WriteBool(name, flag);
    EXPECT_EQ(ReadListSafety(reg), c.expected) << c.what;
  }

  // The names as stored, one row each.
  reg.DeleteKey(ListKey("News"));
  reg.OpenKey(ListKey("News"), true);
  std::vector<std::string> names;
  ForEachListSafetyValue(TListSafety{}, [&](auto value, const auto& data) {
    Write(reg, value, data);
    names.push_back(value.name);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Confirm Subscriptions", "Confirm Unsubscriptions",
                                             "Confirmation Days", "Handle Bounces", "Bounce Limit"}));
  EXPECT_EQ(reg.ReadString("Confirmation Days"), "7");
  EXPECT_EQ(reg.ReadString("Bounce Limit"), "3");
  EXPECT_FALSE(reg.ReadBool("Handle Bounces"));
}

// The dialog shows what a send run would use, and names the stored numbers a
// run refuses, so that the dialog's save can put them right.
TEST(Schema, ListPacingValues) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, bool>> flags;
    TListPacing expected;
    std::vector<std::string> unsound;
  } cases[] = {
      {"a list from before: nothing stored", {}, {}, TListPacing{}, {}},
      {"every value set",
       {{"Group Size", "20"}, {"Messages Per Minute", "30"}},
       {{"Each Subscriber", true}},
       {true, 20, 30},
       {}},
      {"other capitals", {{"group size", "1"}}, {{"EACH SUBSCRIBER", true}}, {true, 1, 0}, {}},
      {"lowest sound numbers", {{"Group Size", "1"}, {"Messages Per Minute", "0"}}, {}, {false, 1, 0}, {}},
      {"numbers that are none",
       {{"Group Size", "five"}, {"Messages Per Minute", ""}},
       {},
       TListPacing{},
       {"Group Size", "Messages Per Minute"}},
      {"below the lowest", {{"Group Size", "0"}, {"Messages Per Minute", "-1"}}, {}, TListPacing{},
       {"Group Size", "Messages Per Minute"}},
      {"above the highest: a run takes it, the dialog shows its highest",
       {{"Group Size", "100001"}, {"Messages Per Minute", "2000000"}},
       {},
       {false, 100000, 100000},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reg.DeleteKey(ListKey("News"));
    reg.OpenKey(ListKey("News"), true);
    for (const auto& [name, text] : c.texts) reg.WriteString(name, text);
    for (const auto& [name, flag] : c.flags) reg.WriteBool(name, flag);
    std::vector<std::string> unsound;
    EXPECT_EQ(ReadListPacing(reg, &unsound), c.expected);
    EXPECT_EQ(unsound, c.unsound);
    EXPECT_EQ(ReadListPacing(reg), c.expected) << "the same without asking for the unsound";
  }
}

}  // namespace
}  // namespace settings
