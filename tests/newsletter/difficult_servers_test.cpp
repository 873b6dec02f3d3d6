// Send runs through the program's own mailer against real servers that
// refuse addresses, limit recipients, break off or hang up: every subscriber
// who can be served gets exactly one copy, and the summary says who did not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "newsletter/mailer.h"
#include "newsletter/send_run.h"
#include "platform/pump.h"
#include "support/mail_servers.h"

using newsletter::RunSummary;
using newsletter::SendMode;
using testsupport::SmtpSinkOptions;

namespace {

// Addresses are numbered from 1, so Readers(3) gives reader1, reader2 and reader3 at example.org.
std::vector<std::string> Readers(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("reader" + std::to_string(i) + "@example.org");
  return out;
}

// Every test sends the same sender, subject and two-line body, so only the server and the send
// mode change between cases.
std::shared_ptr<newsletter::Mailer> Mailer(const std::string& server) {
  auto mailer = newsletter::MakeSmtpMailer();
  mailer->SetServer(server);
  mailer->SetTimeOut(10);
  mailer->SetSender("Garden Club", "owner@example.org");
  mailer->SetSubject("Spring news");
  mailer->SetBody({"Dear readers,", "the tulips are out."});
  return mailer;
}

// How many copies each address got, by the envelopes the server stored.
template <class Deliveries>
int CopiesOf(const Deliveries& mails, const std::string& address) {
  int n = 0;
  // Counts across all stored envelopes, so a subscriber who was sent again in a second transaction
  // counts 2.
  for (const auto& m : mails) n += static_cast<int>(std::count(m.rcpt_to.begin(), m.rcpt_to.end(), address));
  return n;
}

}  // namespace

TEST(DifficultServers, EveryServableSubscriberGetsExactlyOneCopy) {
  struct Case {
    const char* name;
    SmtpSinkOptions server;
    SendMode mode;
    int readers;
    size_t messages_stored;
    // The addresses the summary must list as refused, in the order it lists them.
    std::vector<std::string> refused;
  };
  // The stored counts fit groups of five. For example, seven readers go as 5 and 2, and a limit of
  // three recipients splits the five into 3 and 2, giving four stored messages.
  const std::vector<Case> cases = {
      {"550 for two addresses: left out, the run goes on",
       {.refuse = {"reader3@example.org", "reader9@example.org"}}, SendMode::Grouped, 12, 3,
       {"reader3@example.org", "reader9@example.org"}},
      {"452 after four recipients: one message becomes four", {.max_recipients = 4}, SendMode::Single, 12, 4, {}},
      {"452 inside groups", {.max_recipients = 3}, SendMode::Grouped, 7, 4, {}},
      {"421 on the second transaction: tried again", {.close_on_transaction = 2}, SendMode::Grouped, 12, 3, {}},
      {"421 on the very first transaction: tried again", {.close_on_transaction = 1}, SendMode::Grouped, 7, 2, {}},
      {"the connection dropped in the second transaction: tried again", {.drop_on_transaction = 2},
       SendMode::Grouped, 12, 3, {}},
      {"each subscriber their own message, one refused, one 421",
       {.refuse = {"reader2@example.org"}, .close_on_transaction = 3}, SendMode::EachSubscriber, 5, 4,
       {"reader2@example.org"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SmtpSink sink(c.server);
    auto mailer = Mailer(sink.address());
    newsletter::SendRun run(Readers(c.readers));
    // Each entry in the inner list allows one more attempt after a failed transaction.
    run.SetRetryPolicy({{50, 100, 200}});
    std::vector<std::string> served;
    // Collects every batch the run reports as settled, so the check below can confirm that each
    // reader was settled exactly once overall.
    run.SetServedHook([&](const std::vector<std::string>& entries) {
      served.insert(served.end(), entries.begin(), entries.end());
    });
    const RunSummary summary = run.Run(*mailer, c.mode, "owner@example.org");
    // Refusals, recipient limits and dropped connections in this table must all be absorbed
    // without ending the run.
    EXPECT_EQ(summary.failure, "");
    const auto mails = sink.WaitForDeliveries(c.messages_stored);
    EXPECT_EQ(mails.size(), c.messages_stored);
    for (const auto& reader : Readers(c.readers)) {
      const bool refused = std::count(c.refused.begin(), c.refused.end(), reader) > 0;
      // Refused readers get no copy and every other reader gets exactly one. A retry must
      // therefore not resend to addresses the server already accepted.
      EXPECT_EQ(CopiesOf(mails, reader), refused ? 0 : 1) << reader;
    }
    EXPECT_EQ(summary.delivered, c.readers - static_cast<int>(c.refused.size()));
    std::vector<std::string> refused;
    for (const auto& r : summary.refused) {
      refused.push_back(r.address);
      // A zero result from rfind at position 0 means the reply starts with the sink's 550 text.
      EXPECT_EQ(r.reply.rfind("550 5.1.1 No such user here", 0), 0u) << r.reply;
    }
    EXPECT_EQ(refused, c.refused);
    // No reader may be left untried, undelivered or unconfirmed after the retries.
    EXPECT_EQ(summary.not_tried, 0);
    EXPECT_TRUE(summary.not_delivered.empty());
    EXPECT_TRUE(summary.unconfirmed.empty());
    // Everybody is settled: delivered or refused for good.
    std::sort(served.begin(), served.end());
    auto all = Readers(c.readers);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(served, all);
    // In this mode each message has one envelope recipient, and its To header names that same
    // address.
    if (c.mode == SendMode::EachSubscriber)
      for (const auto& m : mails) {
        ASSERT_EQ(m.rcpt_to.size(), 1u);
        EXPECT_NE(m.message.find("To: <" + m.rcpt_to[0] + ">"), std::string::npos) << m.message;
      }
  }
}

// When the attempts are used up the run ends with the server's words, and
// the rest are counted, not lost.
TEST(DifficultServers, WhenTheAttemptsAreUsedUpTheRunEndsWithTheServersWords) {
  // The server closes the second transaction with 421, and no retry is allowed.
  testsupport::SmtpSink sink({.close_on_transaction = 2});
  auto mailer = Mailer(sink.address());
  newsletter::SendRun run(Readers(12));
  run.SetRetryPolicy({{}});  // no second attempt
  const RunSummary summary = run.Run(*mailer, SendMode::Grouped, "owner@example.org");
  EXPECT_EQ(summary.failure, "421 4.3.2 Service shutting down");
  // With twelve readers in groups of five, the first group is delivered, the second group of five
  // is not delivered, and the last two are never tried: 5 + 5 + 2 = 12.
  EXPECT_EQ(summary.delivered, 5);
  EXPECT_EQ(summary.not_delivered.size(), 5u);
  EXPECT_EQ(summary.not_tried, 2);
  // Only the first transaction reaches the store.
  EXPECT_EQ(sink.WaitForDeliveries(1).size(), 1u);
}

TEST(DifficultServers, PacingSpacesTheTransactionsAsTheyArrive) {
  testsupport::SmtpSink sink({.record_arrivals = true});
  auto mailer = Mailer(sink.address());
  newsletter::SendRun run(Readers(12));
  // The two trailing arguments pace the run, and here the three transactions are expected about a
  // second apart.
  const RunSummary summary = run.Run(*mailer, SendMode::Grouped, "owner@example.org", 5, 60);
  EXPECT_EQ(summary.delivered, 12);
  const auto arrivals = sink.Arrivals();
  ASSERT_EQ(arrivals.size(), 3u);
  for (size_t i = 1; i < arrivals.size(); ++i) {
    const double gap = arrivals[i] - arrivals[i - 1];
    EXPECT_GE(gap, 0.9) << i;  // a second apart, a little slack for the clocks
    EXPECT_LE(gap, 3.0) << i;
  }
}

TEST(DifficultServers, StopDuringAWaitEndsTheRunAtOnceAndSaysGoodbye) {
  testsupport::SmtpSink sink;
  auto mailer = Mailer(sink.address());
  newsletter::SendRun run(Readers(12));
  int pumped = 0;
  // The pump runs while the run waits between transactions. The tenth pump during a wait asks the
  // run to stop.
  platform::SetMessagePump([&] {
    if (run.Waiting() && ++pumped == 10) run.Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const RunSummary summary = run.Run(*mailer, SendMode::Grouped, "owner@example.org", 5, 2);  // 30 s apart
  // The pump is removed so later code does not call into a run that no longer exists.
  platform::SetMessagePump(nullptr);
  // Far less than the 30-second gap, so Stop must cut the wait short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(summary.stopped);
  // Only the first group of five went out, and the seven remaining readers are counted as not
  // tried.
  EXPECT_EQ(summary.delivered, 5);
  EXPECT_EQ(summary.not_tried, 7);
  EXPECT_EQ(sink.WaitForDeliveries(1).size(), 1u);
}

// Postfix allows 100 recipients per message: a single message to 150
// subscribers goes as the server asks, in further transactions, and each
// subscriber gets one copy.
TEST(DifficultServers, AStrictPostfixsRecipientLimitSplitsTheSingleMessage) {
  testsupport::StrictPostfix postfix;
  auto mailer = Mailer(postfix.address());
  newsletter::SendRun run(Readers(150));
  // One retry is allowed, which is what the server's request for further transactions uses.
  run.SetRetryPolicy({{100}});
  const RunSummary summary = run.Run(*mailer, SendMode::Single, "owner@example.org");
  EXPECT_EQ(summary.failure, "") << postfix.Log();
  EXPECT_EQ(summary.delivered, 150);
  // The 150 recipients go as two messages under the server's limit of 100.
  EXPECT_EQ(summary.messages, 2);
  const auto mails = postfix.WaitForDeliveries(152);  // and a copy to the list per message
  ASSERT_EQ(mails.size(), 152u) << postfix.Log();
  std::vector<std::string> recipients;
  // Each stored delivery here names a single recipient, unlike the sink's envelopes, so counting
  // them counts copies.
  for (const auto& m : mails) recipients.push_back(m.recipient);
  for (const auto& reader : Readers(150))
    EXPECT_EQ(std::count(recipients.begin(), recipients.end(), reader), 1) << reader;
  // The list owner receives one copy per message, which is why 152 deliveries are expected.
  EXPECT_EQ(std::count(recipients.begin(), recipients.end(), "owner@example.org"), 2);
}
