// Several messages over one SMTP connection (SendNext): a new transaction
// after the last, a new connection only when the server has gone or will not
// take another, and never a message sent twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/winsock.h"
#include "support/scripted_server.h"
#include "transport/smtp.h"
#include "transcript.h"


namespace {

// Writes a spool of its own, so each message's data names its group.
class GroupMessage : public mail::TmsMessage {
 public:
  // Truncates and rewinds the stream before writing, so each call leaves only this message's text.
  // Block(n) is this text followed by the ".\r\n" end-of-data line the server records.
  void EncodeToStream(platform::TStream& stream) override {
    stream.SetSize(0);
    stream.SetPosition(0);
    stream.WriteString("Subject: " + Subject() + "\r\n\r\nHello\r\n");
  }
};

std::string Rcpt(int n) { return "RCPT TO:<r" + std::to_string(n) + "@x.org>"; }
std::string Block(int n) { return "Subject: group " + std::to_string(n) + "\r\n\r\nHello\r\n.\r\n"; }

// EHLO with any argument ("*"). The single 250 line announces no PIPELINING, so commands go
// lock-step.
Steps Greeting() { return {Send("220 ready"), Expect("EHLO *", "250 hello")}; }
Steps PipeliningGreeting() { return {Send("220 ready"), Expect("EHLO *", "250-mx\r\n250 PIPELINING")}; }

// One transaction of group n, lock-step or pipelined.
Steps Transaction(int n) {
  // Each command waits for its reply. Data takes the message up to the end line and answers "250
  // queued".
  return {Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(n), "250 ok"), Expect("DATA", "354 go"),
          Data("250 queued")};
}
// MAIL, RCPT and DATA arrive in one write (Group), and the three replies follow. The data then
// goes as in lock-step.
Steps Pipelined(int n) {
  return {Group({"MAIL FROM:<a@x.org>", Rcpt(n), "DATA"}, {"250 ok", "250 ok", "354 go"}), Data("250 queued")};
}

struct Case {
  const char* name;
  int messages;
  Steps script;
  // The first exception ends the loop, so later SendNext calls and the Disconnect are skipped.
  std::string outcome;          // of the SendNext calls and the final Disconnect
  // Checked against server.data(), so a group sent twice or a dropped group shows up.
  std::vector<int> delivered;   // the groups whose data the server took, in order
  // How many connections the server accepted.
  int connections;
};

std::vector<Case> Cases() {
  return {
      {"three messages over one connection, one QUIT", 3,
       Greeting() + Transaction(1) + Transaction(2) + Transaction(3) + Steps{Expect("QUIT", "221 bye")}, "ok",
       {1, 2, 3}, 1},
      {"pipelined groups over one connection", 2,
       PipeliningGreeting() + Pipelined(1) + Pipelined(2) + Steps{Expect("QUIT", "221 bye")}, "ok", {1, 2}, 1},
      {"a server that closes after every message: a connection each", 3,
       Greeting() + Transaction(1) + Steps{Close(), Accept()} + Greeting() + Transaction(2) +
           Steps{Close(), Accept()} + Greeting() + Transaction(3) + Steps{Close()},
       "ok", {1, 2, 3}, 3},
      {"a server closing between two pipelined groups: reconnect, each group once", 2,
       PipeliningGreeting() + Pipelined(1) + Steps{Close(), Accept()} + PipeliningGreeting() + Pipelined(2) +
           Steps{Expect("QUIT", "221 bye")},
       "ok", {1, 2}, 2},
      {"421 before the next transaction, then hung up", 2,
       Greeting() + Transaction(1) + Steps{Send("421 closing, too busy"), Close(), Accept()} + Greeting() +
           Transaction(2) + Steps{Expect("QUIT", "221 bye")},
       "ok", {1, 2}, 2},
      {"a further transaction refused at MAIL FROM: the message goes over a new connection", 2,
       Greeting() + Transaction(1) +
           Steps{Expect("MAIL FROM:<a@x.org>", "452 4.5.3 too many messages this session"), Expect("QUIT", "221 bye"),
                 Accept()} +
           Greeting() + Transaction(2) + Steps{Expect("QUIT", "221 bye")},
       "ok", {1, 2}, 2},
      {"refused again on the new connection: that refusal is raised, once", 2,
       Greeting() + Transaction(1) +
           Steps{Expect("MAIL FROM:<a@x.org>", "452 4.5.3 too many messages this session"), Expect("QUIT", "221 bye"),
                 Accept()} +
           Greeting() +
           Steps{Expect("MAIL FROM:<a@x.org>", "452 4.3.1 out of space"), Expect("QUIT", "221 bye")},
       "EServerError: 452 4.3.1 out of space", {1}, 2},
      {"a refused recipient on a used connection is the group's failure, not a reason to reconnect", 2,
       Greeting() + Transaction(1) +
           Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(2), "550 no such user"),
                 Expect("QUIT", "221 bye")},
       "EServerError: 550 no such user", {1}, 1},
      {"a refused end of data on a used connection is not sent again", 2,
       Greeting() + Transaction(1) +
           Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect(Rcpt(2), "250 ok"), Expect("DATA", "354 go"),
                 Data("554 rejected as spam"), Expect("QUIT", "221 bye")},
       "EServerError: 554 rejected as spam", {1, 2}, 1},
      {"a QUIT refused after the last message is no failure", 2,
       Greeting() + Transaction(1) + Transaction(2) + Steps{Expect("QUIT", "500 what?")}, "ok", {1, 2}, 1},
  };
}

}  // namespace

TEST(SmtpOneConnection, Transcripts) {
  platform::Winsock().Load();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    TmsSMTP smtp;
    smtp.SetTimeOut(2);
    smtp.Server = server.address();
    GroupMessage message;
    message.Sender().SetAddress("a@x.org");
    smtp.MailMessage = &message;
    // One message object is reused. Clearing the recipients and resetting the subject each round
    // makes group n carry only r<n> and "group n".
    const std::string outcome = Outcome([&] {
      for (int n = 1; n <= c.messages; ++n) {
        message.Recipients().Clear();
        message.Recipients().AddAddress("r" + std::to_string(n) + "@x.org", "");
        message.SetSubject("group " + std::to_string(n));
        smtp.SendNext();
      }
      smtp.Disconnect();
    });
    EXPECT_EQ(outcome, c.outcome);
    // Whether the run ended in "ok" or an exception, the client must be disconnected. The failing
    // scripts show that QUIT goes out before the error is raised.
    EXPECT_FALSE(smtp.Connected());
    EXPECT_TRUE(server.WaitDone()) << "script not finished or connection left open";
    EXPECT_EQ(server.failures(), "");
    std::vector<std::string> blocks;
    // The expected data is built from the delivered groups, in order.
    for (int n : c.delivered) blocks.push_back(Block(n));
    EXPECT_EQ(server.data(), blocks);
    EXPECT_EQ(server.connections(), c.connections);
  }
}

TEST(SmtpOneConnection, AServerThatHasHungUpIsNotReportedAsAnError) {
  // The server closes right after its reply; by the next message the client
  // sees the hang-up before it says anything, so the window shows no error.
  platform::Winsock().Load();
  ScriptedServer server(Greeting() + Transaction(1) + Steps{Close(), Accept()} + Greeting() + Transaction(2) +
                        Steps{Expect("QUIT", "221 bye")});
  TmsSMTP smtp;
  smtp.SetTimeOut(2);
  smtp.Server = server.address();
  GroupMessage message;
  message.Sender().SetAddress("a@x.org");
  smtp.MailMessage = &message;
  std::vector<std::string> errors;
  // Every error text is collected; the test expects none.
  smtp.OnError = [&](TagSocket*, std::string& text) { errors.push_back(text); };
  for (int n = 1; n <= 2; ++n) {
    message.Recipients().Clear();
    message.Recipients().AddAddress("r" + std::to_string(n) + "@x.org", "");
    message.SetSubject("group " + std::to_string(n));
    // Polls up to 200 times, 5 ms apart (at most about one second), until the server reports no
    // client connected. Only then is the second message sent, so the client meets the hang-up
    // first.
    if (n == 2) {
      // Give the hang-up time to arrive.
      for (int i = 0; i < 200 && server.client_connected(); ++i) usleep(5000);
    }
    smtp.SendNext();
  }
  smtp.Disconnect();
  EXPECT_TRUE(server.WaitDone());
  EXPECT_EQ(server.failures(), "");
  EXPECT_EQ(errors, std::vector<std::string>{});
  // Group 2 went over the new connection exactly once.
  EXPECT_EQ(server.data(), (std::vector<std::string>{Block(1), Block(2)}));
}

TEST(SmtpOneConnection, CancelBeforeTheNextTransactionIsNotUndoneByAReconnect) {
  // Cancel closes the socket; the transaction it interrupts must end the
  // run, not count as a server that went away.
  platform::Winsock().Load();
  // The script covers only the first transaction: no second connection and no QUIT is allowed.
  ScriptedServer server(Greeting() + Transaction(1));
  TmsSMTP smtp;
  smtp.SetTimeOut(2);
  smtp.Server = server.address();
  GroupMessage message;
  message.Sender().SetAddress("a@x.org");
  smtp.MailMessage = &message;
  int sending = 0;
  smtp.OnSending = [&](TagSocket*) {
    // OnSending fires for the second message, and Cancel closes the socket from inside that
    // SendNext.
    if (++sending == 2) smtp.Cancel();
  };
  std::string outcome = "ok";
  // The loop stops at the first outcome other than "ok".
  for (int n = 1; n <= 2 && outcome == "ok"; ++n) {
    message.Recipients().Clear();
    message.Recipients().AddAddress("r" + std::to_string(n) + "@x.org", "");
    message.SetSubject("group " + std::to_string(n));
    outcome = Outcome([&] { smtp.SendNext(); });
  }
  EXPECT_NE(outcome, "ok");
  EXPECT_FALSE(smtp.Connected());
  EXPECT_TRUE(server.WaitDone());
  EXPECT_EQ(server.failures(), "");
  // One connection proves the cancelled transaction did not trigger a reconnect, and the data
  // shows group 2 was never sent.
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(server.data(), std::vector<std::string>{Block(1)});
}
