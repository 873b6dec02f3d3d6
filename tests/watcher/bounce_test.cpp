// Delivery reports in the watched mailbox against a list that handles
// bounces: which address is counted, when it leaves the list, and that
// nothing else in members.usr changes.
#include <gtest/gtest.h>

#include <map>

#include "support/test_support.h"
#include "watcher/subscription.h"

namespace watcher {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
using Texts = std::vector<std::string>;

// Seconds in one day. Tests move the walk's clock forward in whole days.
constexpr int64_t kDay = 24 * 60 * 60;
// Five members with CR LF line ends. The second is written in mixed case, while its reports are
// logged in lower case, so the address is matched regardless of case.
const char kMembers[] =
    "keep1@x.org\r\nGone@Example.net\r\nmoved@example.com\r\nfull@example.net\r\nkeep2@x.org\r\n";

// A fixture as the mailbox holds it (CR LF line ends).
std::string Fixture(const std::string& name) {
  // Each LF becomes CR LF: for example, "a\nb" becomes "a\r\nb".
  const std::string text = ReadFile(std::string(PW_FIXTURES) + "/" + name);
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Keeps only the header block of the message, as a mailbox listing would, and copies Subject and
// From out of it. The whole text is reached only through FetchMessage.
TRequestMail HeadersOf(const std::string& message) {
  TRequestMail mail;
  mail.headers.SetText(message);
  mail::CutHeaderBlock(mail.headers);
  mail.subject = mail::GetHeaderValue(mail.headers, "Subject");
  mail.from = mail::GetHeaderValue(mail.headers, "From");
  return mail;
}

// One list with bounce handling on, its members file in a temporary folder, and the processor's
// clock, log, deletions and fetches wired to fields the tests read.
struct BounceWalk {
  testsupport::TempDir dir;
  TListSettings list{"news", "join", "leave", "owner@lists.example.org", "News", true, true, true};
  TSubscriptionProcessor processor;
  // The processor reads this through Now, so a test changes the day by assigning it.
  int64_t now = 1764590400;  // 2026-12-01 12:00 UTC
  std::map<int, std::string> whole;
  Texts log;
  std::vector<int> marks, fetched;

  BounceWalk() {
    list.safety.handle_bounces = true;
    WriteFile(Members(), kMembers);
    processor.data_folder = dir.path();
    processor.Now = [this] { return now; };
    processor.Log = [this](const std::string& t) { log.push_back(t); };
    processor.MarkForDelete = [this](int j) { marks.push_back(j); };
    processor.SendReply = [](const TReply&) { ADD_FAILURE() << "a report is never answered"; };
    processor.FetchMessage = [this](int j) {
      fetched.push_back(j);
      // at() throws for an index that the last Run did not load.
      return whole.at(j);
    };
  }
  std::string Members() const { return dir / "Mailing Lists/news/members.usr"; }
  // Clears the previous run's records. Each name that contains ".eml" is loaded as a fixture file;
  // any other name is taken as the message text itself. Messages get the indexes 0, 1, and so on
  // in the given order, matching their positions in mails.
  void Run(const std::vector<std::string>& fixtures) {
    log.clear();
    marks.clear();
    fetched.clear();
    std::vector<TRequestMail> mails;
    whole.clear();
    for (const std::string& name : fixtures) {
      const std::string text = name.find(".eml") == std::string::npos ? name : Fixture(name);
      whole[static_cast<int>(mails.size())] = text;
      mails.push_back(HeadersOf(text));
    }
    // Walks only the "news" list. Every list name resolves to these same settings.
    WalkRequests({"news"}, mails, [this](const std::string&) { return list; }, processor, nullptr);
  }
};

TEST(Bounces, EachKindOfReport) {
  const struct {
    const char* fixture;
    Texts log;
    bool deleted;
    int counted;
  } cases[] = {
      {"standard_dsn_user_unknown.eml", {" BNC - gone@example.net bounced (5.1.1), 1 of 3"}, true, 1},
      {"dsn_forwarded_inside_message.eml", {" BNC - moved@example.com bounced (5.1.1), 1 of 3"}, true, 1},
      {"dsn_delayed_temporary_failure.eml", {" BNC - full@example.net not delivered yet (4.2.2), not counted"}, true,
       0},
      // About mail the watcher knows nothing of: left for a person.
      {"dsn_for_address_not_subscribed.eml", {" BNC - stranger@example.net bounced, but is not subscribed"}, false,
       0},
      {"dsn_malformed_report.eml", {" BNC - Delivery report without a readable recipient, left in the mailbox"},
       false, 0},
  };
  for (const auto& c : cases) {
    BounceWalk w;
    w.Run({c.fixture});
    // Every report is fetched whole, at index 0, before it is judged.
    EXPECT_EQ(w.fetched, (std::vector<int>{0})) << c.fixture;
    EXPECT_EQ(w.log, c.log) << c.fixture;
    // Counted or temporary reports are marked for deletion. Reports about unknown members or
    // unreadable reports stay in the mailbox.
    EXPECT_EQ(w.marks, c.deleted ? std::vector<int>{0} : std::vector<int>{}) << c.fixture;
    EXPECT_EQ(w.processor.BouncesCounted, c.counted) << c.fixture;
    // One strike out of three leaves members.usr as it was.
    EXPECT_EQ(ReadFile(w.Members()), kMembers) << c.fixture << ": members.usr untouched below the limit";
  }
}

// Three permanent failures on different days take the address out, and
// only it; a report read again, or a second one the same day, is no strike.
TEST(Bounces, RemovedAfterTheLimitOnDifferentDays) {
  BounceWalk w;
  const std::string report = Fixture("standard_dsn_user_unknown.eml");
  auto another = [&](const std::string& id) {
    std::string text = report;
    text.replace(text.find("<20261201090000.A1@mx.example.net>"), 34, id);
    return text;
  };
  const struct {
    int day;
    std::vector<std::string> mails;
    Texts log;
  } steps[] = {
      {0, {report}, {" BNC - gone@example.net bounced (5.1.1), 1 of 3"}},
      {0, {report}, {}},  // the same report in the next cycle ("Delete" off)
      {0, {another("<a2@mx>")}, {" BNC - gone@example.net bounced again today (5.1.1), not counted"}},
      {1, {report, another("<a3@mx>")}, {" BNC - gone@example.net bounced (5.1.1), 2 of 3"}},
      {3, {another("<a4@mx>")}, {" BNC - gone@example.net removed for bouncing"}},
      {4, {another("<a5@mx>")}, {" BNC - gone@example.net bounced, but is not subscribed"}},
  };
  // With deletion off a report stays in the mailbox and comes back in the next cycle, as the
  // second step shows.
  w.list.delete_mail = false;
  const int64_t start = w.now;
  for (const auto& s : steps) {
    // The day offsets are 0, 0, 0, 1, 3 and 4. Strikes land on days 0, 1 and 3, and the report on
    // day 4 finds the address already gone.
    w.now = start + s.day * kDay;
    w.Run(s.mails);
    EXPECT_EQ(w.log, s.log) << "day " << s.day;
    EXPECT_TRUE(w.marks.empty()) << "\"Delete\" is off";
  }
  // Only the mixed-case second member is removed, and the other four lines keep their order.
  EXPECT_EQ(ReadFile(w.Members()), "keep1@x.org\r\nmoved@example.com\r\nfull@example.net\r\nkeep2@x.org\r\n");
  EXPECT_EQ(w.processor.BouncesCounted, 3);
  EXPECT_EQ(w.processor.BouncesRemoved, 1);
  EXPECT_EQ(ReadFile(w.dir / "Mailing Lists/news/bounces.txt"), "") << "the record forgets who left";
}

TEST(Bounces, ALimitOfOneAndAListThatDoesNotHandleThem) {
  BounceWalk w;
  // With a limit of one, the first permanent failure removes the address at once, and the report
  // is marked for deletion.
  w.list.safety.bounce_limit = 1;
  w.Run({"standard_dsn_user_unknown.eml"});
  EXPECT_EQ(w.log, (Texts{" BNC - gone@example.net removed for bouncing"}));
  EXPECT_EQ(w.marks, (std::vector<int>{0}));

  // Off: reports are not even fetched, as before the option existed.
  BounceWalk off;
  // With handling off, neither report is fetched, logged or marked, and the members file is left
  // alone.
  off.list.safety.handle_bounces = false;
  off.Run({"standard_dsn_user_unknown.eml", "dsn_delayed_temporary_failure.eml"});
  EXPECT_TRUE(off.fetched.empty());
  EXPECT_TRUE(off.log.empty());
  EXPECT_TRUE(off.marks.empty());
  EXPECT_EQ(ReadFile(off.Members()), kMembers);
}

}  // namespace
}  // namespace watcher
