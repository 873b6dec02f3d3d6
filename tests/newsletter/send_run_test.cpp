/*
 * Tests SendRun against a fake delivery that records every call and envelope, and answers each
 * transaction by the rules of a fake server. This lets grouping, skipping of bad entries, retries,
 * splits, pacing, stopping and the run summary be checked without a network. FakeDelivery::Deliver
 * numbers transactions from zero in call order and passes that number to FakeServer::Answer, whose
 * sets key their rules on it. The later tests read send options and signature files through a
 * settings sandbox, so each case starts with no list or option values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "newsletter/send_run.h"
#include "platform/exceptions.h"
#include "platform/pump.h"
#include "settings/registry.h"
#include "support/test_support.h"

using newsletter::Envelope;
using newsletter::Fate;
using newsletter::RunSummary;
using newsletter::SendMode;
using newsletter::SendRun;
using newsletter::TransactionReport;

namespace {

// A server's answers to the run's transactions, as the delivery reports
// them: every recipient delivered unless a rule of the server says otherwise.
struct FakeServer {
  // These addresses are answered 550 and reported Refused wherever they appear in the envelope,
  // the To address included.
  std::set<std::string> refuse = {};         // 550 for good
  std::set<std::string> defer = {};          // 450 every time
  // Zero means no limit. Positions count from the To address at index 0, so a limit of 3 accepts
  // To and two blind copies and defers the rest with 452; seven subscribers in single mode then
  // take four transactions carrying 2, 2, 2 and 1.
  size_t limit = 0;                     // recipients per transaction (To included); 452 beyond
  // Transaction numbers, counted from zero in the order Deliver is called, whose every recipient
  // is deferred with a 421 and whose end is Broken.
  std::set<int> broken = {};                 // transactions broken off by a 421
  // Transaction numbers whose recipients come back Unconfirmed and whose end is Broken with a
  // connection reset, so the copies may have arrived.
  std::set<int> unconfirmed = {};            // the answer to the end of data never came
  // Transaction numbers that end Failed with a 535 and every recipient deferred; for the end kind,
  // this set wins over broken.
  std::set<int> failed = {};                 // a failure that will not pass
  // When set, every transaction reports reached_server false and carries the connection-refused
  // text; it ends Broken unless its number is also in failed.
  bool unreachable = false;             // no transaction reaches the server

  // Builds the report for transaction n, with To first and then the blind copies in order. A
  // whole-transaction failure answers before any per-recipient rule. Otherwise each recipient is
  // checked against the limit, then refuse, then defer, so an address past the limit gets 452 even
  // if it is also in refuse.
  TransactionReport Answer(int n, const Envelope& e) const {
    TransactionReport report;
    report.reached_server = !unreachable;
    std::vector<std::string> all{e.to};
    all.insert(all.end(), e.bcc.begin(), e.bcc.end());
    if (unreachable || broken.count(n) || failed.count(n)) {
      report.end = failed.count(n) ? TransactionReport::End::Failed : TransactionReport::End::Broken;
      report.failure = unreachable ? "[10061] Connection refused" : failed.count(n) ? "535 login refused"
                                                                                      : "421 4.3.2 going down";
      for (const auto& a : all) report.recipients.push_back({a, Fate::Deferred, report.failure});
      return report;
    }
    for (size_t i = 0; i < all.size(); ++i) {
      const std::string& a = all[i];
      if (limit && i >= limit)
        report.recipients.push_back({a, Fate::Deferred, "452 4.5.3 too many recipients"});
      else if (refuse.count(a))
        report.recipients.push_back({a, Fate::Refused, "550 5.1.1 no such user"});
      else if (defer.count(a))
        report.recipients.push_back({a, Fate::Deferred, "450 4.2.1 mailbox busy"});
      else
        report.recipients.push_back({a, unconfirmed.count(n) ? Fate::Unconfirmed : Fate::Delivered, "250 ok"});
    }
    // The per-recipient fates are already Unconfirmed at this point; the Broken end tells the run
    // that the final answer to the data was lost, not refused.
    if (unconfirmed.count(n)) {
      report.end = TransactionReport::End::Broken;
      report.failure = "[10054] Connection reset by peer";
    }
    return report;
  }
};

// Records what the run asks of the message and the client.
struct FakeDelivery : newsletter::MailDelivery {
  // Copied from a test case before Run; its rules decide every report.
  FakeServer server;
  std::vector<Envelope> sent;  // the envelope of every transaction
  // The names of the interface calls, in order. Tests compare the whole sequence, so any extra
  // call, such as connect, makes them fail.
  std::vector<std::string> calls;
  // Counts Unconfirmed copies as arrived too, so the at-most-once checks treat a possibly
  // delivered copy as a copy.
  std::vector<std::string> delivered;  // every copy that arrived, by address
  // Holds the last envelope set; Deliver sends this one, so each Deliver needs a SetEnvelope
  // before it.
  Envelope current;
  void SetEnvelope(const Envelope& e) override { current = e; calls.push_back("envelope"); }
  void Connect() override { calls.push_back("connect"); }
  void Send() override { calls.push_back("send"); }
  void SendNext() override { calls.push_back("send next"); }
  TransactionReport Deliver() override {
    calls.push_back("deliver");
    // The transaction number is the count before this one is recorded, so the first Deliver is
    // transaction 0.
    const int n = static_cast<int>(sent.size());
    sent.push_back(current);
    TransactionReport report = server.Answer(n, current);
    for (const auto& r : report.recipients)
      if (r.fate == Fate::Delivered || r.fate == Fate::Unconfirmed) delivered.push_back(r.address);
    return report;
  }
  void Disconnect() override { calls.push_back("disconnect"); }
};

std::vector<std::string> Entries(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("user" + std::to_string(i) + "@example.org");
  return out;
}

}  // namespace

// A group takes five while more than five remain, then the rest: twelve entries give 5, 5, 2 and
// six give 5, 1. The progress hook reports the running total after each group, e.g. 5, 10, 12.
TEST(SendRun, GroupsTakeFiveWhileMoreThanFiveRemainThenTheRest) {
  struct Case {
    int entries;
    std::vector<size_t> bcc_sizes;
    std::vector<int> progress;
  };
  for (const Case& c : {Case{12, {5, 5, 2}, {5, 10, 12}}, Case{5, {5}, {5}}, Case{10, {5, 5}, {5, 10}},
                        Case{6, {5, 1}, {5, 6}}, Case{1, {1}, {1}}}) {
    SCOPED_TRACE(c.entries);
    SendRun run(Entries(c.entries));
    FakeDelivery d;
    std::vector<int> progress;
    run.SetProgressHook([&](const newsletter::RunProgress& p) {
      EXPECT_EQ(p.entries, c.entries);
      progress.push_back(p.entries_done);
    });
    const RunSummary summary = run.Run(d, SendMode::Grouped, "owner@example.org");
    EXPECT_EQ(summary.delivered, c.entries);
    ASSERT_EQ(d.sent.size(), c.bcc_sizes.size());
    EXPECT_EQ(run.GroupCount(), static_cast<int>(c.bcc_sizes.size()));
    for (size_t i = 0; i < d.sent.size(); ++i) EXPECT_EQ(d.sent[i].bcc.size(), c.bcc_sizes[i]);
    EXPECT_EQ(progress, c.progress);
    // One connection carries every group and ends after the last.
    std::vector<std::string> calls;
    // The expected sequence has one envelope and one deliver per group, then a single disconnect,
    // with no connect or send call.
    for (size_t i = 0; i < c.bcc_sizes.size(); ++i) calls.insert(calls.end(), {"envelope", "deliver"});
    calls.push_back("disconnect");
    EXPECT_EQ(d.calls, calls);
    // Every group goes To the list's own address: no subscriber's address
    // is shown to the others of the group.
    size_t next = 1;
    for (const Envelope& e : d.sent) {
      EXPECT_EQ(e.to, "owner@example.org");
      // Across all groups the blind copies must run user1, user2 and on in list order, with no gap
      // or repeat; the final value of next then checks the count.
      for (const std::string& b : e.bcc) EXPECT_EQ(b, "user" + std::to_string(next++) + "@example.org");
    }
    EXPECT_EQ(next, static_cast<size_t>(c.entries) + 1);  // every subscriber once
  }
}

// Three entries lack an address: one without an at sign, one empty and one of spaces only. The
// other entries and the return address are trimmed of spaces and tabs, and both grouped and single
// modes send just b and c.
TEST(SendRun, EntriesAreTrimmedAndThoseWithoutAnAddressAreSkippedInEveryPlace) {
  // Blank or address-less entries would go out as "RCPT TO:<>" or a
  // nonsense recipient; the first of a group is no exception.
  const std::vector<std::string> entries = {"  first-without-at ", "b@x.org", "", "   ", " c@x.org\t"};
  SendRun grouped(entries);
  FakeDelivery d;
  EXPECT_EQ(grouped.Run(d, SendMode::Grouped, " owner@x.org ").without_address, 3);
  ASSERT_EQ(d.sent.size(), 1u);
  EXPECT_EQ(d.sent[0], (Envelope{"owner@x.org", {"b@x.org", "c@x.org"}}));
  EXPECT_EQ(d.calls, (std::vector<std::string>{"envelope", "deliver", "disconnect"}));

  SendRun single(entries);
  FakeDelivery s;
  single.Run(s, SendMode::Single, "owner@x.org");
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0], (Envelope{"owner@x.org", {"b@x.org", "c@x.org"}}));
}

TEST(SendRun, NotGroupedSendsOneMessageToTheReturnAddress) {
  SendRun run({"a@x.org", "broken", "c@x.org"});
  FakeDelivery d;
  run.Run(d, SendMode::Single, " owner@x.org ");
  ASSERT_EQ(d.sent.size(), 1u);
  EXPECT_EQ(d.sent[0], (Envelope{"owner@x.org", {"a@x.org", "c@x.org"}}));
}

// An empty list and a list whose entries all lack an address both throw EListError in each of the
// three modes, and the delivery sees no call at all.
TEST(SendRun, AListWithoutAddressesFailsEveryModeBeforeAnyConnection) {
  for (const auto& entries : {std::vector<std::string>{}, std::vector<std::string>{"no-address", " "}}) {
    for (SendMode mode : {SendMode::Single, SendMode::Grouped, SendMode::EachSubscriber}) {
      SendRun run(entries);
      FakeDelivery d;
      EXPECT_THROW(run.Run(d, mode, "owner@x.org"), platform::EListError);
      EXPECT_TRUE(d.calls.empty());
    }
  }
}

// failed = {1} makes the second group's transaction end Failed, so the run stops and progress
// stays at 5. The failed group's five plus the last two count as not tried (12 = 5 + 7), and the
// connection is still closed.
TEST(SendRun, AFailureThatWillNotPassStopsTheRunAndLaterGroupsAreNotTried) {
  SendRun run(Entries(12));
  FakeDelivery d;
  d.server.failed = {1};
  std::vector<int> progress;
  run.SetProgressHook([&](const newsletter::RunProgress& p) { progress.push_back(p.entries_done); });
  const RunSummary summary = run.Run(d, SendMode::Grouped, "owner@x.org");
  EXPECT_EQ(d.sent.size(), 2u);
  EXPECT_EQ(progress, std::vector<int>{5});
  EXPECT_EQ(summary.delivered, 5);
  EXPECT_EQ(summary.not_tried, 7);
  EXPECT_EQ(summary.failure, "535 login refused");
  EXPECT_EQ(d.calls.back(), "disconnect");
}

// The footer is compared line for line, including the two lines of two spaces before the text.
TEST(SendRun, FooterLinesAreExact) {
  EXPECT_EQ(newsletter::FooterLines("lists@x.org", "unsubscribe"),
            (std::vector<std::string>{"  ", "  ", "To remove yourself from this list!",
                                      "E-mail to:lists@x.org with \"unsubscribe\" in the subject line"}));
}

// The list's own Grouped value overrides the options' value when it is present; with neither set,
// sending is not grouped.
TEST(SendRun, GroupedComesFromTheOptionsUnlessTheListSaysOtherwise) {
  struct Case {
    const char* options;  // "" absent, "0", "1"
    const char* list;
    bool grouped;
  };
  for (const Case& c : {Case{"", "", false}, Case{"1", "", true}, Case{"0", "1", true}, Case{"1", "0", false}}) {
    SCOPED_TRACE(std::string(c.options) + "/" + c.list);
    // Each case gets a fresh sandbox, so values written by one case do not carry into the next.
    testsupport::SettingsSandbox sandbox;
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    if (*c.options) reg.WriteBool("Grouped", *c.options == '1');
    reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", true);
    if (*c.list) reg.WriteBool("Grouped", *c.list == '1');
    EXPECT_EQ(newsletter::ReadSendOptions("News").grouped, c.grouped);
  }
}

// The signature comes back empty when the flag is false even though the file exists. With the flag
// set, the file's CRLF-ended lines come back without their breaks and with no trailing empty line.
TEST(SendRun, SignatureIsReadOnlyWhenTheListAsksAndTheFileExists) {
  testsupport::SettingsSandbox sandbox;
  std::string data = sandbox.data_home();
  EXPECT_TRUE(newsletter::SignatureLines(data, "News", true).empty());
  testsupport::WriteFile(data + "/Mailing Lists/News/Signature.TXT", "Regards,\r\nAnn\r\n");
  EXPECT_TRUE(newsletter::SignatureLines(data, "News", false).empty());
  EXPECT_EQ(newsletter::SignatureLines(data, "News", true), (std::vector<std::string>{"Regards,", "Ann"}));

  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", true);
  // Use Signature reads as false while the list key holds no such value.
  EXPECT_FALSE(newsletter::ReadSendOptions("News").use_signature);
  reg.WriteBool("Use Signature", true);
  EXPECT_TRUE(newsletter::ReadSendOptions("News").use_signature);
}

// Each row: a list, a mode and a server's answers. Whatever the server
// does, nobody gets a second copy, and the summary adds up.
TEST(SendRun, RefusedRecipientsRetriesAndSplitsServeEachSubscriberOnce) {
  // The expected outcome for each row. After each run the five counts must add up to the number of
  // subscribers.
  struct Case {
    const char* name;
    int subscribers;
    SendMode mode;
    FakeServer server;
    int transactions;
    int delivered;
    std::vector<std::string> refused;
    std::vector<std::string> not_delivered;
    std::vector<std::string> unconfirmed;
    int not_tried;
    std::vector<int> sleeps;  // the waits asked for, in ms
    bool failed;
  };
  const std::string u2 = "user2@example.org", u3 = "user3@example.org", u7 = "user7@example.org";
  // Two rows traced. With limit 3 in groups, 12 entries make groups of 5, 5 and 2; each five takes
  // three transactions (2, 2 and 1 blind copies) and the two take one, giving 7. With broken {1,
  // 2, 3, 4}, the second group fails four times after waits of 100, 200 and 400 ms, so its five
  // are not delivered and the last two are never tried.
  const std::vector<Case> cases = {
      {"refused for good: recorded, the run goes on", 12, SendMode::Grouped, {.refuse = {u2, u7}}, 3, 10, {u2, u7},
       {}, {}, 0, {}, false},
      {"452 after two recipients: the rest go in further messages at once", 7, SendMode::Single, {.limit = 3}, 4, 7,
       {}, {}, {}, 0, {}, false},
      {"452 in groups: each group split, no waits", 12, SendMode::Grouped, {.limit = 3}, 7, 12, {}, {}, {}, 0, {},
       false},
      {"421 on the second message: it goes again after the first wait", 12, SendMode::Grouped, {.broken = {1}}, 4,
       12, {}, {}, {}, 0, {100}, false},
      {"the server keeps breaking off: waits grow, then the run ends", 12, SendMode::Grouped,
       {.broken = {1, 2, 3, 4}}, 5, 5, {}, {"user6@example.org", "user7@example.org", "user8@example.org",
                                          "user9@example.org", "user10@example.org"},
       {}, 2, {100, 200, 400}, true},
      {"one mailbox busy every time: the others delivered, it is given up", 6, SendMode::Grouped, {.defer = {u3}}, 6,
       5, {}, {u3}, {}, 0, {100, 200, 400}, false},
      {"the end of data unanswered: not sent again", 7, SendMode::Grouped, {.unconfirmed = {0}}, 2, 2, {}, {},
       {"user1@example.org", "user2@example.org", "user3@example.org", "user4@example.org", "user5@example.org"},
       0, {}, false},
      {"the first connection fails: the run ends at once", 7, SendMode::Grouped, {.unreachable = true}, 1, 0, {}, {},
       {}, 7, {}, true},
      {"each subscriber a message of their own, one refused", 4, SendMode::EachSubscriber, {.refuse = {u3}}, 4, 3,
       {u3}, {}, {}, 0, {}, false},
      {"each subscriber: a 421 is retried for that subscriber alone", 4, SendMode::EachSubscriber,
       {.broken = {2}}, 5, 4, {}, {}, {}, 0, {100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendRun run(Entries(c.subscribers));
    // Three retry pauses in milliseconds; the rows expect at most these three waits, in this
    // growing order.
    run.SetRetryPolicy({{100, 200, 400}});
    std::vector<int> sleeps;
    // The replacement records each wait instead of sleeping, so the rows finish at once and their
    // waits can be compared.
    run.SetSleep([&](int ms) { sleeps.push_back(ms); });
    FakeDelivery d;
    d.server = c.server;
    const RunSummary s = run.Run(d, c.mode, "owner@example.org");
    EXPECT_EQ(static_cast<int>(d.sent.size()), c.transactions);
    EXPECT_EQ(s.delivered, c.delivered);
    std::vector<std::string> refused, not_delivered;
    for (const auto& r : s.refused) refused.push_back(r.address);
    for (const auto& r : s.not_delivered) not_delivered.push_back(r.address);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(not_delivered, c.not_delivered);
    EXPECT_EQ(s.unconfirmed, c.unconfirmed);
    EXPECT_EQ(s.not_tried, c.not_tried);
    EXPECT_EQ(sleeps, c.sleeps);
    EXPECT_EQ(!s.failure.empty(), c.failed) << s.failure;
    // Each subscriber must fall into exactly one outcome, whatever the server did.
    EXPECT_EQ(s.delivered + static_cast<int>(s.refused.size() + s.not_delivered.size() + s.unconfirmed.size()) +
                  s.not_tried,
              c.subscribers);
    // At most once, since d.delivered includes unconfirmed copies; sending again after an
    // unanswered end of data would give a count of 2.
    for (const auto& reader : Entries(c.subscribers))
      EXPECT_LE(std::count(d.delivered.begin(), d.delivered.end(), reader), 1) << reader;
    for (const Envelope& e : d.sent) {
      // In each-subscriber mode the subscriber is the To address and there are no blind copies; in
      // the other modes the return address is always To.
      if (c.mode == SendMode::EachSubscriber) {
        EXPECT_TRUE(e.bcc.empty());
        EXPECT_NE(e.to, "owner@example.org");
      } else {
        EXPECT_EQ(e.to, "owner@example.org");
      }
    }
    EXPECT_EQ(d.calls.back(), "disconnect");
  }
}

TEST(SendRun, AnAddressListedTwiceGetsOneCopyAndBothEntriesAreReportedServed) {
  SendRun run({"Ann <ann@x.org>", "bob@x.org", " ANN <ann@x.org>", "carl@x.org", "broken@"});
  FakeDelivery d;
  d.server.refuse = {"broken@"};
  std::vector<std::vector<std::string>> served;
  run.SetServedHook([&](const std::vector<std::string>& entries) { served.push_back(entries); });
  const RunSummary s = run.Run(d, SendMode::Single, "owner@x.org");
  ASSERT_EQ(d.sent.size(), 1u);
  EXPECT_EQ(d.sent[0].bcc, (std::vector<std::string>{"Ann <ann@x.org>", "bob@x.org", "carl@x.org", "broken@"}));
  EXPECT_EQ(s.subscribers, 4);
  EXPECT_EQ(s.delivered, 3);
  ASSERT_EQ(served.size(), 1u);
  // Delivered and refused for good are settled, each entry as the list holds it.
  EXPECT_EQ(served[0], (std::vector<std::string>{"Ann <ann@x.org>", " ANN <ann@x.org>", "bob@x.org", "carl@x.org",
                                                  "broken@"}));
}

// user2 is deferred, and its first retry, transaction 1, is broken off; user3 is refused. The
// served hook gets the settled entries of the first group without user2, then the second group.
// user2 never appears because it is never settled.
TEST(SendRun, OnlySettledEntriesAreReportedServed) {
  SendRun run(Entries(6));
  run.SetRetryPolicy({{1}});
  run.SetSleep([](int) {});
  FakeDelivery d;
  d.server.defer = {"user2@example.org"};
  d.server.refuse = {"user3@example.org"};
  d.server.broken = {1};  // the first retry of the busy one
  std::vector<std::vector<std::string>> served;
  run.SetServedHook([&](const std::vector<std::string>& entries) { served.push_back(entries); });
  run.Run(d, SendMode::Grouped, "owner@example.org");
  EXPECT_EQ(served, (std::vector<std::vector<std::string>>{
                        {"user1@example.org", "user3@example.org", "user4@example.org", "user5@example.org"},
                        {"user6@example.org"}}));
}

// A rate of 30 per minute spaces message starts 2000 ms apart. Twelve entries make three groups,
// so there are two waits, each the spacing less the near-zero time already spent.
TEST(SendRun, PacingSpacesTheStartsOfMessages) {
  SendRun run(Entries(12));
  std::vector<int> sleeps;
  run.SetSleep([&](int ms) { sleeps.push_back(ms); });
  FakeDelivery d;
  run.Run(d, SendMode::Grouped, "owner@example.org", 5, 30);  // one message per two seconds
  ASSERT_EQ(sleeps.size(), 2u);
  // The fake delivery takes next to no time: nearly the whole spacing is waited.
  for (int ms : sleeps) {
    EXPECT_LE(ms, 2000);
    EXPECT_GE(ms, 1500);
  }
}

// Nine entries in groups of three at 60 per minute give a 1000 ms spacing. The broken second group
// is retried after its 5000 ms pause, which already exceeds the spacing, so that wait is exactly
// 5000. The waits before the second and third groups are pacing waits, with an empty reason.
TEST(SendRun, PacingUsesTheGroupSizeAndARetryWaitsAtLeastItsPause) {
  SendRun run(Entries(9));
  run.SetRetryPolicy({{5000}});
  std::vector<int> sleeps;
  run.SetSleep([&](int ms) { sleeps.push_back(ms); });
  std::vector<std::string> notes;
  // Only waits of positive length are noted; calls with a zero length are ignored.
  run.SetWaitHook([&](int ms, const std::string& why) {
    if (ms > 0) notes.push_back(why);
  });
  FakeDelivery d;
  d.server.broken = {1};
  run.Run(d, SendMode::Grouped, "owner@example.org", 3, 60);
  EXPECT_EQ(d.sent.size(), 4u);
  // The window is told why a retry waits: the server's words.
  EXPECT_EQ(notes, (std::vector<std::string>{"", "421 4.3.2 going down", ""}));
  ASSERT_EQ(sleeps.size(), 3u);
  EXPECT_GE(sleeps[0], 500);
  EXPECT_EQ(sleeps[1], 5000);
  EXPECT_GE(sleeps[2], 500);
  EXPECT_EQ(d.sent[0].bcc.size(), 3u);
}

// At 10 per minute the run must wait 6000 ms after the first group, and the sleep replacement
// calls Stop instead. So only that group is sent: its five count as delivered, the other seven as
// not tried, and the hook sees the wait and its end.
TEST(SendRun, StopDuringAWaitEndsTheRunAtOnce) {
  SendRun run(Entries(12));
  FakeDelivery d;
  std::vector<std::string> notes;
  run.SetWaitHook([&](int, const std::string& why) { notes.push_back(why); });
  run.SetSleep([&](int) { run.Stop(); });
  const RunSummary s = run.Run(d, SendMode::Grouped, "owner@example.org", 5, 10);
  EXPECT_EQ(d.sent.size(), 1u);
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.delivered, 5);
  EXPECT_EQ(s.not_tried, 7);
  EXPECT_EQ(notes, (std::vector<std::string>{"", ""}));  // the wait, and its end
  EXPECT_EQ(d.calls.back(), "disconnect");
}

// The pumped wait itself, without a replacement: Stop from the window's
// events ends it long before its time.
TEST(SendRun, ThePumpedWaitEndsWhenStopComesFromTheWindowsEvents) {
  SendRun run(Entries(10));
  FakeDelivery d;
  int pumped = 0;
  // The pump stops the run on its fifth call. With no sleep replacement, the real wait calls the
  // pump while it waits, so a one-minute spacing must end well under 30 s.
  platform::SetMessagePump([&] {
    if (++pumped == 5) run.Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const RunSummary s = run.Run(d, SendMode::Grouped, "owner@example.org", 5, 1);  // a minute between messages
  // Reset so that later tests do not call a lambda that refers to this test's run and counter
  // after they are gone.
  platform::SetMessagePump(nullptr);
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(d.sent.size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Group Size and Messages Per Minute are stored as text values of the list. Absent values give 5
// and 0, and a rate of 0 is accepted. A group size of 0, a non-number or a negative rate throws,
// and the message is checked only by its start.
TEST(SendRun, ListValuesOfTheRun) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> values;  // text values of the list
    bool each;
    int group_size;
    int rate;
    const char* error;  // start of the error, or null
  };
  const std::vector<Case> cases = {
      {{}, false, 5, 0, nullptr},
      {{{"Group Size", "20"}, {"Messages Per Minute", "30"}}, false, 20, 30, nullptr},
      {{{"Messages Per Minute", "0"}}, false, 5, 0, nullptr},
      {{{"Group Size", "0"}}, false, 5, 0, "The list value \"Group Size\" must be a whole number of at least 1"},
      {{{"Group Size", "ten"}}, false, 5, 0, "The list value \"Group Size\" must be a whole number of at least 1, not \"ten\""},
      {{{"Messages Per Minute", "-3"}}, false, 5, 0, "The list value \"Messages Per Minute\" must be"},
  };
  for (const Case& c : cases) {
    testsupport::SettingsSandbox sandbox;
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", true);
    for (const auto& [name, value] : c.values) reg.WriteString(name, value);
    if (c.error) {
      try {
        newsletter::ReadSendOptions("News");
        ADD_FAILURE() << "no error for " << c.error;
      } catch (const platform::Exception& e) {
        // rfind at position 0 matches only when the message begins with the expected text.
        EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
      }
      continue;
    }
    const auto options = newsletter::ReadSendOptions("News");
    EXPECT_EQ(options.group_size, c.group_size);
    EXPECT_EQ(options.messages_per_minute, c.rate);
    // With no Grouped or Each Subscriber value in the list, the mode is single.
    EXPECT_EQ(options.Mode(), SendMode::Single);
  }
  testsupport::SettingsSandbox sandbox;
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", true);
  reg.WriteBool("Grouped", true);
  EXPECT_EQ(newsletter::ReadSendOptions("News").Mode(), SendMode::Grouped);
  reg.WriteBool("Each Subscriber", true);  // wins over Grouped
  EXPECT_EQ(newsletter::ReadSendOptions("News").Mode(), SendMode::EachSubscriber);
}
