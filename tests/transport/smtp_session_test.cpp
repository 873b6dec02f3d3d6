// The SMTP session both programs hold: the client's events reach the owner,
// and every path ends the session, so the next send starts a fresh one.
#include <gtest/gtest.h>

#include <functional>

#include "support/mail_servers.h"
#include "support/scripted_server.h"
#include "transport/smtp_session.h"
#include "transcript.h"

using Texts = std::vector<std::string>;

namespace {

Steps Greeting() { return {Send("220 ready"), Expect("EHLO *", "250 hello")}; }
Steps Envelope() { return {Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok")}; }
Steps DataAccepted() { return {Expect("DATA", "354 go ahead"), Data("250 queued")}; }
// A whole delivery on a connection of its own, as the next send must make.
Steps NextDelivery() {
  return Steps{Accept()} + Greeting() + Envelope() + DataAccepted() + Steps{Expect("QUIT", "221 bye")};
}

// The events a session hands on, as short texts in order.
struct Recorder : TSmtpEvents {
  Texts events;
  bool proceed = false;
  Recorder() {
    OnOpen = [this] { events.push_back("open"); };
    OnSending = [this] { events.push_back("sending"); };
    OnAddressRejected = [this](const std::string& address, const std::string& reply, bool& go_on) {
      events.push_back("rejected " + address + " (" + reply + ")");
      go_on = proceed;
    };
    OnError = [this](std::string& msg) { events.push_back("error " + msg); };
    OnMailSent = [this] { events.push_back("sent"); };
    OnClosed = [this] { events.push_back("closed"); };
    OnCancel = [this] { events.push_back("cancel"); };
    OnProgress = [this](long long done, long long total) {
      events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    };
  }
};

class SmtpSessionTest : public ::testing::Test {
 protected:
  SmtpSessionTest() : session(events) {
    session.SetTimeOut(5);
    session.Message().Sender().SetAddress("a@x.org");
    session.Message().Recipients().AddAddress("b@x.org", "");
    session.Message().Body().Add("hello");
  }
  Recorder events;
  TSmtpSession session;
};

TEST_F(SmtpSessionTest, ASendReportsEveryEventToTheOwner) {
  ScriptedServer server(Greeting() + Envelope() + DataAccepted() + Steps{Expect("QUIT", "221 bye")});
  session.SetServer(server.address());
  EXPECT_EQ(Outcome([&] { session.Send(); }), "ok");
  EXPECT_TRUE(server.WaitDone()) << server.failures();
  EXPECT_EQ(events.events, (Texts{"open", "sending", "progress 100/100", "sent", "closed"}));
}

TEST_F(SmtpSessionTest, ARefusedRecipientIsReportedAndTheHandlerDecides) {
  session.Message().Recipients().AddAddress("c@x.org", "");
  for (bool proceed : {true, false}) {
    const Steps refusal = Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                             Expect("RCPT TO:<b@x.org>", "550 no such user")};
    ScriptedServer server(proceed ? refusal + Steps{Expect("RCPT TO:<c@x.org>", "250 ok")} + DataAccepted() +
                                        Steps{Expect("QUIT", "221 bye")}
                                  : refusal + Steps{Expect("QUIT", "221 bye")});
    session.SetServer(server.address());
    events.events.clear();
    events.proceed = proceed;
    EXPECT_EQ(Outcome([&] { session.Send(); }), proceed ? "ok" : "EServerError: 550 no such user");
    EXPECT_TRUE(server.WaitDone()) << server.failures();
    EXPECT_EQ(events.events.at(2), "rejected b@x.org (550 no such user)");
  }
}

TEST_F(SmtpSessionTest, AConnectionFailureIsReportedWithItsText) {
  session.SetServer("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  EXPECT_EQ(Outcome([&] { session.Send(); }), "ESocketError: [10061] Connection refused");
  EXPECT_EQ(events.events, (Texts{"open", "error [10061] Connection refused", "closed"}));
}

// Every way a session can go wrong leaves no connection open: the server
// sees the client hang up, and the next send greets a new connection rather
// than talking into the old one.
TEST_F(SmtpSessionTest, EveryPathEndsTheSessionAndTheNextSendStartsAnew) {
  struct Case {
    const char* what;
    Steps script;  // up to the end of the first session
    std::function<void(TSmtpSession&)> steps;
  };
  const Case cases[] = {
      {"greeting refused at connect", {Send("554 busy"), Expect("QUIT", "221 bye")},
       [](TSmtpSession& s) { s.Connect(); }},
      {"HELO refused at connect",
       {Send("220 ready"), Expect("EHLO *", "500 unknown command"), Expect("HELO *", "501 bad name"),
        Expect("QUIT", "221 bye")},
       [](TSmtpSession& s) { s.Connect(); }},
      {"QUIT refused at disconnect", Greeting() + Steps{Expect("QUIT", "500 not now")},
       [](TSmtpSession& s) {
         s.Connect();
         s.Disconnect();
       }},
      {"recipient refused in a send",
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "550 no"),
                          Expect("QUIT", "221 bye")},
       [](TSmtpSession& s) { s.Send(); }},
      {"QUIT refused after the data was accepted",
       Greeting() + Envelope() + DataAccepted() + Steps{Expect("QUIT", "500 not now")},
       [](TSmtpSession& s) { s.Send(); }},
      {"connect, then a send whose data is refused",
       Greeting() + Envelope() + Steps{Expect("DATA", "554 no data today"), Expect("QUIT", "221 bye")},
       [](TSmtpSession& s) {
         s.Connect();
         s.Send();
       }},
  };
  for (const Case& c : cases) {
    ScriptedServer server(c.script + NextDelivery());
    session.SetServer(server.address());
    // Whether the first session's end counts as a failure is the client's
    // business; that it ends is the session's.
    Outcome([&] { c.steps(session); });
    EXPECT_EQ(Outcome([&] { session.Send(); }), "ok") << c.what;
    EXPECT_TRUE(server.WaitDone()) << c.what << ": " << server.failures();
    EXPECT_EQ(server.connections(), 2) << c.what;
  }
}

}  // namespace
