// The SMTP client with PartialDelivery: refused recipients are left out, a
// 452 ends the recipient list, a transaction nobody was taken for is given
// up with RSET, and the record says what became of every recipient.
#include <gtest/gtest.h>

#include "platform/winsock.h"
#include "support/scripted_server.h"
#include "transport/smtp.h"
#include "transcript.h"

namespace {

// A message whose spool is always the same three lines, so every case can compare the server's
// data with kBlock.
class PlainMessage : public mail::TmsMessage {
 public:
  // Truncating and rewinding before writing leaves the stream holding exactly this text, whatever
  // it held before.
  void EncodeToStream(platform::TStream& stream) override {
    stream.SetSize(0);
    stream.SetPosition(0);
    stream.WriteString("Subject: news\r\n\r\nHello\r\n");
  }
};

// The data block the server records for one delivery: PlainMessage's spool followed by the
// terminating dot line. The spool already ends in CR LF, so no line end is added before the dot.
const char* const kBlock = "Subject: news\r\n\r\nHello\r\n.\r\n";

std::string R(int n) { return "r" + std::to_string(n) + "@x.org"; }
std::string Rcpt(int n) { return "RCPT TO:<" + R(n) + ">"; }

// A one-line EHLO reply announces no extension, so the client talks in lock-step: one command,
// then its reply.
Steps Greeting() { return {Send("220 ready"), Expect("EHLO *", "250 hello")}; }
// Announcing PIPELINING makes the client write MAIL, the recipients and DATA as groups before it
// reads any reply.
Steps PipeliningGreeting() { return {Send("220 ready"), Expect("EHLO *", "250-mx\r\n250 PIPELINING")}; }
const Steps kQuit = {Expect("QUIT", "221 bye")};

// A pipelined envelope of n recipients as the client writes it in windows of
// a hundred commands, the first `taken` accepted and the rest refused with
// 452. After the window that held the first 452 only DATA goes out.
Steps PipelinedTooMany(int n, int taken) {
  Steps out;
  // The two lists run in parallel, one reply for each command. MAIL FROM takes one of the hundred
  // places of the first window, so that window holds only 99 recipients.
  std::vector<std::string> lines{"MAIL FROM:<a@x.org>"}, replies{"250 ok"};
  int next = 1;
  bool refused = false;
  while (true) {
    // Fills the current window until it has a hundred commands or the list runs out.
    while (lines.size() < 100 && next <= n) {
      lines.push_back(Rcpt(next));
      replies.push_back(next <= taken ? "250 ok" : "452 4.5.3 too many recipients");
      // Once set, refused stays set. Recipients after the first 452 in the same window still go
      // out, because the whole window is written before any reply is read.
      refused = refused || next > taken;
      ++next;
    }
    // The window is the last one when no recipient is left or a 452 has been seen.
    const bool last = next > n || refused;
    // DATA joins the window only while the window has room. Example, n = 150 and taken = 150: the
    // first window is MAIL plus r1 to r99, and the second is r100 to r150 plus DATA, which makes
    // 52 commands.
    if (last && lines.size() < 100) {
      lines.push_back("DATA");
      replies.push_back("354 go");
      out.push_back(Group(lines, replies));
      break;
    }
    // A full window goes out on its own, and the next one starts empty.
    out.push_back(Group(lines, replies));
    lines.clear();
    replies.clear();
    // After a full window that held a 452, DATA follows by itself. Example, n = 150 and taken =
    // 60: r61 is refused in the first window, so DATA comes next and r100 to r150 are never
    // written.
    if (refused) {
      out.push_back(Expect("DATA", "354 go"));
      break;
    }
  }
  // In every script built here, the end of data is accepted.
  out.push_back(Data("250 queued"));
  return out;
}

// One scripted session: how many BCC recipients the message gets, the server's script, and what
// the client and its transaction record must show afterwards.
struct Case {
  const char* name;
  int recipients;
  Steps script;
  // Either "ok" or the exception's class and text. A trailing * is matched as a prefix by
  // OutcomeMatches.
  std::string outcome;
  std::vector<int> codes;  // the record's code for each recipient
  // Whether the record counts the message as delivered.
  bool delivered;
  // The code the record keeps as the transaction's refusal. It is 0 when there is none, and -1
  // where the end of data got a line with no code.
  int refusal_code = 0;
  // Set where the data went out but no reply to its end was read.
  bool data_unanswered = false;
  bool data_sent = false;  // the server read the data, whatever it made of it
};

std::vector<Case> Cases() {
  // Expected codes for n recipients, where the first taken got 250 and the rest got 452. For
  // example, codes(3, 1) is {250, 452, 452}.
  auto codes = [](int n, int taken) {
    std::vector<int> out(n, 452);
    for (int i = 0; i < taken; ++i) out[i] = 250;
    return out;
  };
  return {
      {"a refused recipient is left out, lock-step", 3,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "250 ok"),
                          Expect(Rcpt(2), "550 5.1.1 no such user"), Expect(Rcpt(3), "250 ok"),
                          Expect("DATA", "354 go"), Data("250 queued")} +
           kQuit,
       "ok", {250, 550, 250}, true},
      {"452 ends the recipients of a lock-step transaction: the rest are not asked", 4,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "250 ok"),
                          Expect(Rcpt(2), "250 ok"), Expect(Rcpt(3), "452 4.5.3 too many recipients"),
                          Expect("DATA", "354 go"), Data("250 queued")} +
           kQuit,
       "ok", {250, 250, 452, 0}, true},
      {"nobody taken, lock-step: RSET instead of DATA, the connection stays for the next", 2,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "550 no"),
                          Expect(Rcpt(2), "450 4.2.1 try later"), Expect("RSET", "250 ok")} +
           kQuit,
       "ok", {550, 450}, false},
      {"a refused recipient is left out of a pipelined group", 3,
       PipeliningGreeting() +
           Steps{Group({"MAIL FROM:<a@x.org>", Rcpt(1), Rcpt(2), Rcpt(3), "DATA"},
                       {"250 ok", "250 ok", "550 no such user", "250 ok", "354 go"}),
                 Data("250 queued")} +
           kQuit,
       "ok", {250, 550, 250}, true},
      {"nobody taken, pipelined: DATA refused, then RSET", 2,
       PipeliningGreeting() +
           Steps{Group({"MAIL FROM:<a@x.org>", Rcpt(1), Rcpt(2), "DATA"},
                       {"250 ok", "550 no", "550 no", "554 5.5.1 no valid recipients"}),
                 Expect("RSET", "250 ok")} +
           kQuit,
       "ok", {550, 550}, false},
      {"nobody taken, yet the server asks for the data: left before the end of data", 1,
       PipeliningGreeting() +
           Steps{Group({"MAIL FROM:<a@x.org>", Rcpt(1), "DATA"}, {"250 ok", "550 no", "354 go"})},
       "ok", {550}, false},
      {"452 inside a pipelined group: the accepted ones get the message", 3,
       PipeliningGreeting() +
           Steps{Group({"MAIL FROM:<a@x.org>", Rcpt(1), Rcpt(2), Rcpt(3), "DATA"},
                       {"250 ok", "250 ok", "452 too many", "452 too many", "354 go"}),
                 Data("250 queued")} +
           kQuit,
       "ok", {250, 452, 452}, true},
      {"452 in the first window of a long list: no further window of recipients", 150,
       PipeliningGreeting() + PipelinedTooMany(150, 60) + kQuit, "ok", [&] {
         // The first window holds 99 recipients: 60 are taken and 39 are refused with 452. r100 to
         // r150 were never asked, so they keep code 0.
         auto c = codes(99, 60);
         c.resize(150, 0);
         return c;
       }(), true},
      {"a list longer than a window, all taken", 150, PipeliningGreeting() + PipelinedTooMany(150, 150) + kQuit,
       "ok", codes(150, 150), true},
      {"a refused end of data is the transaction's refusal", 1,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "250 ok"),
                          Expect("DATA", "354 go"), Data("554 5.7.1 rejected as spam")} +
           kQuit,
       "EServerError: 554 5.7.1 rejected as spam", {250}, false, 554, false, true},
      {"DATA refused after recipients were taken", 1,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "250 ok"),
                          Expect("DATA", "451 4.3.0 try again later")} +
           kQuit,
       "EServerError: 451 4.3.0 try again later", {250}, false, 451},
      {"the connection drops before the end of data is answered: the server may have it", 2,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "250 ok"),
                          Expect(Rcpt(2), "550 no"), Expect("DATA", "354 go"), Data(""), Close()},
       "ESocketError: *", {250, 550}, false, 0, true, true},
      {"a line that is no reply after the end of data: the server may have it", 1,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "250 ok"),
                          Expect("DATA", "354 go"), Data("ok, I guess"), Expect("QUIT", "221 bye")},
       "EServerError: ok, I guess", {250}, false, -1, true, true},
      {"421 at a recipient: the rest were not asked", 3,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "250 ok"),
                          Expect(Rcpt(2), "421 4.3.2 shutting down"), Close()},
       "EServerError: 421 4.3.2 shutting down", {250, 0, 0}, false},
      {"a refused MAIL FROM: the recipients' answers to a pipelined group count for nothing", 2,
       PipeliningGreeting() +
           Steps{Group({"MAIL FROM:<a@x.org>", Rcpt(1), Rcpt(2), "DATA"},
                       {"550 sender refused", "503 need MAIL", "503 need MAIL", "503 need MAIL"}),
                 Expect("QUIT", "221 bye")},
       "EServerError: 550 sender refused", {0, 0}, false},
  };
}

// "ESocketError: *" matches any text of that class.
bool OutcomeMatches(const std::string& outcome, const std::string& wanted) {
  // A trailing * means the outcome need only start with the rest. For example, "ESocketError: *"
  // matches "ESocketError: [10054] Connection reset by peer". rfind at position 0 tests the prefix
  // only.
  if (!wanted.empty() && wanted.back() == '*') return outcome.rfind(wanted.substr(0, wanted.size() - 1), 0) == 0;
  return outcome == wanted;
}

}  // namespace

// Each case gets a fresh server and client, so nothing of one transcript carries into the next.
TEST(SmtpPartialDelivery, Transcripts) {
  platform::Winsock().Load();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    TmsSMTP smtp;
    smtp.SetTimeOut(2);
    smtp.Server = server.address();
    // With PartialDelivery set, refused recipients drop out of the transaction instead of ending
    // it, as the cases show.
    smtp.PartialDelivery = true;
    std::vector<std::string> told;
    // This list is later compared with the refused addresses read back from the record.
    smtp.OnAddressRejected = [&](TagSocket*, const std::string& address, const std::string&, bool&) {
      told.push_back(address);  // proceed left false: it must not count
    };
    PlainMessage message;
    message.Sender().SetAddress("a@x.org");
    // The recipients go in as BCC, and the scripts expect their RCPT commands in the order r1, r2,
    // and so on.
    for (int n = 1; n <= c.recipients; ++n) message.BCC().AddAddress(R(n), "");
    smtp.MailMessage = &message;
    // SendNext is followed by Disconnect, whose QUIT ends the scripts that have one. The second
    // test shows that SendNext leaves the connection open.
    const std::string outcome = Outcome([&] {
      smtp.SendNext();
      smtp.Disconnect();
    });
    EXPECT_TRUE(OutcomeMatches(outcome, c.outcome)) << outcome;
    const auto& record = smtp.LastTransaction();
    std::vector<int> codes;
    std::vector<std::string> refused;
    for (const auto& r : record.recipients) {
      codes.push_back(r.code);
      // A recipient counts as refused when it got a reply that is not 2xx. Code 0 marks a
      // recipient that was never asked. For {250, 250, 452, 0}, only r3 is refused.
      if (r.code != 0 && r.code / 100 != 2) refused.push_back(r.address);
    }
    EXPECT_EQ(codes, c.codes);
    // The handler must have been called for exactly the refused addresses, in the same order.
    EXPECT_EQ(told, refused);
    EXPECT_EQ(record.delivered, c.delivered);
    EXPECT_EQ(record.refusal_code, c.refusal_code);
    EXPECT_EQ(record.data_unanswered, c.data_unanswered);
    // Every case, dropped connections included, must end with the client's socket closed.
    EXPECT_FALSE(smtp.Connected());
    EXPECT_TRUE(server.WaitDone()) << "script not finished or connection left open";
    EXPECT_EQ(server.failures(), "");
    // The server holds one block when the message was delivered, or when its end of data was sent
    // even though it was then refused. When the client hangs up after 354 without ending the data,
    // the server holds none.
    EXPECT_EQ(server.data(),
              c.delivered || c.data_sent ? std::vector<std::string>{kBlock} : std::vector<std::string>{});
  }
}

// A transaction given up for want of recipients leaves the connection fit
// for the next message.
TEST(SmtpPartialDelivery, AfterATransactionNobodyWasTakenForTheNextGoesOverTheSameConnection) {
  platform::Winsock().Load();
  // The RSET after the refused r1 must leave the session able to take the next MAIL FROM on the
  // same connection.
  ScriptedServer server(Greeting() +
                        Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(1), "550 no"),
                              Expect("RSET", "250 ok"), Expect("MAIL FROM:<a@x.org>", "250 ok"),
                              Expect(Rcpt(2), "250 ok"), Expect("DATA", "354 go"), Data("250 queued")} +
                        kQuit);
  TmsSMTP smtp;
  smtp.SetTimeOut(2);
  smtp.Server = server.address();
  smtp.PartialDelivery = true;
  PlainMessage message;
  message.Sender().SetAddress("a@x.org");
  smtp.MailMessage = &message;
  // The same message object is sent twice. Clearing BCC first gives the first send only r1 and the
  // second send only r2.
  for (int n = 1; n <= 2; ++n) {
    message.BCC().Clear();
    message.BCC().AddAddress(R(n), "");
    smtp.SendNext();
    // Only the second send, whose recipient is taken, is delivered.
    EXPECT_EQ(smtp.LastTransaction().delivered, n == 2);
  }
  smtp.Disconnect();
  EXPECT_TRUE(server.WaitDone());
  EXPECT_EQ(server.failures(), "");
  // Both sends used one connection, which shows that the RSET kept the session open.
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(server.data(), std::vector<std::string>{kBlock});
}
