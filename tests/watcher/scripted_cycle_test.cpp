// The failure paths of a cycle with the program's own mail clients against
// scripted loopback servers: what the watcher says to the servers, and what
// it logs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <QTimer>
#include <QToolButton>

#include "platform/pump.h"
#include "platform/string_list.h"
#include "platform/text.h"
#include "support/mail_servers.h"
#include "support/scripted_server.h"
#include "window_fixture.h"

namespace watcher {
namespace {

using namespace testsupport::script;
using testsupport::ScriptStep;
using testsupport::ScriptedServer;
using Steps = std::vector<ScriptStep>;
using Texts = std::vector<std::string>;

// A TOP reply: status line, From and Subject, a blank line, one body line and the closing dot.
std::string Top(const std::string& from, const std::string& subject) {
  return "+OK\r\nFrom: " + from + "\r\nSubject: " + subject + "\r\n\r\nfirst body line\r\n.";
}

// The trimmed value of the first header line of that name in a sent message.
std::string HeaderLine(const std::string& message, const std::string& name) {
  for (const std::string& line : platform::TStringList::SplitLines(message)) {
    if (line.empty()) break;
    if (line.rfind(name + ":", 0) == 0) return platform::TrimBlanks(line.substr(name.size() + 1));
  }
  return "";
}

// Login and STAT for a mailbox of count messages.
Steps PopLogin(int count) {
  // STAT reports 100 octets per message, in line with the size PopInfo's LIST answers.
  return {Send("+OK POP3 ready"), Expect("USER tester", "+OK"), Expect("PASS secret", "+OK"),
          Expect("STAT", "+OK " + std::to_string(count) + " " + std::to_string(count * 100))};
}
// LIST and TOP of message n (sent while reading, and again before deleting).
Steps PopInfo(int n, const std::string& from, const std::string& subject) {
  const std::string num = std::to_string(n);
  return {Expect("LIST " + num, "+OK " + num + " 100"), Expect("TOP " + num + " 1", Top(from, subject))};
}
// Concatenates step lists in order, so one script can hold several connections.
Steps Join(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct ScriptedCycle : testing::WindowFixture {
  void Configure(const ScriptedServer& pop_server, const std::string& smtp_address) {
    BasicOptions("1");
    SetOption("POP3 Server", pop_server.address());
    SetOption("POP3 Username", "tester");
    SetOption("POP3 Password", "secret");
    SetOption("POP3 Timeout", "5");
    SetOption("SMTP Server", smtp_address);
  }
  // Clears any pump hook so a lambda over a test's locals cannot outlive the test.
  ~ScriptedCycle() override { platform::SetMessagePump(nullptr); }
  // One digit per button in the order start, stop, options, close, 1 for enabled. For example,
  // "0100 timer on" means only Stop is enabled and polling is scheduled.
  std::string States() {
    std::string out;
    for (const char* name : {"startbutton", "stopbutton", "optionsbutton", "closebutton"}) {
      out += form->findChild<QToolButton*>(name)->isEnabled() ? "1" : "0";
    }
    return out + (form->Timer1()->isActive() ? " timer on" : " timer off");
  }
};

TEST_F(ScriptedCycle, AnEmptyMailbox) {
  // An empty mailbox goes straight from STAT to QUIT, with no LIST or TOP.
  ScriptedServer pop_server(Join({PopLogin(0), {Expect("QUIT", "+OK bye")}}));
  // Port 1 on loopback; no test here expects anything to answer there.
  Configure(pop_server, "127.0.0.1:1");
  CreateFormWith(nullptr, nullptr);
  AddList("news", "join", "leave");  // read only by a cycle that finds mail
  form->startbuttonClick();
  EXPECT_TRUE(pop_server.WaitDone()) << pop_server.failures();
  EXPECT_EQ(pop_server.received(), (Texts{"USER tester", "PASS secret", "STAT", "QUIT"}));
  // The SMTP closing line is logged even when no SMTP connection was made.
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to " + pop_server.address(),
                               " SMT - SMTP Connection Closed", " POP - POP3 Connection Closed"}));
  EXPECT_TRUE(form->ListNames().isEmpty());
  EXPECT_EQ(States(), "0100 timer on");
}

TEST_F(ScriptedCycle, AnEmptyUserNameIsAFailedPoll) {
  ScriptedServer pop_server({});
  Configure(pop_server, "127.0.0.1:1");
  // The empty user name fails the poll before any connection is opened.
  SetOption("POP3 Username", "");
  CreateFormWith(nullptr, nullptr);
  form->startbuttonClick();
  // A second poll through the timer handler; the panel counts it as failure 2.
  form->Timer1Timer();
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - UserName property is required"}))
      << "the second poll fails the same way and adds nothing";
  EXPECT_TRUE(error_reports.empty());
  EXPECT_EQ(pop_server.connections(), 0);
  EXPECT_EQ(form->PanelText(2).toStdString(), "Poll Failed (2) - Next: 1");
  EXPECT_EQ(States(), "0100 timer on");
}

// A server that fails a poll, then takes the next one: the failure is logged
// with its reason, the connection is let go (with a QUIT where the dialogue
// still allows one), and the next interval's poll handles the requests that
// were waiting all along.
TEST_F(ScriptedCycle, AFailedPollThenTheNextIntervalHandlesTheRequests) {
  // The second connection: LIST and TOP twice, then DELE and QUIT.
  const Steps handled = Join({PopLogin(1), PopInfo(1, "ann@x.org", "join"), PopInfo(1, "ann@x.org", "join"),
                              {Expect("DELE 1", "+OK"), Expect("QUIT", "+OK bye")}});
  const struct {
    const char* what;
    Steps first;
    Texts first_received;
    std::string reason;
    // With a one-second timeout, the time-out case's 2500 ms pause outlasts the failure. Sleeping
    // 1500 ms more lets the script reach Accept before the next poll.
    int pause_ms = 0;  // how long the first connection's server still keeps quiet after the failure
  } cases[] = {
      {"greeting refused", {Send("-ERR too busy"), Expect("QUIT", "+OK bye")}, {"QUIT"}, "-ERR too busy"},
      {"wrong password",
       {Send("+OK POP3 ready"), Expect("USER tester", "+OK"),
        Expect("PASS secret", "-ERR [AUTH] Authentication failed."), Expect("QUIT", "+OK bye")},
       {"USER tester", "PASS secret", "QUIT"}, "-ERR [AUTH] Authentication failed."},
      {"connection dropped", {Send("+OK POP3 ready"), Expect("USER tester", "+OK"), Close()}, {"USER tester"},
       "[10054] Connection reset by peer"},
      // One second of POP3 Timeout (two at most); the server says nothing for
      // longer, and the next poll comes once it listens again.
      {"time-out", {Send("+OK POP3 ready"), Expect("USER tester", "+OK"), Pause(2500)}, {"USER tester"},
       "Operation timed out", 1500},
  };
  for (const auto& c : cases) {
    // Accept lets the same server take the next poll's connection after the failed one.
    ScriptedServer pop_server(Join({c.first, {Accept()}, handled}));
    Configure(pop_server, "127.0.0.1:1");
    SetOption("POP3 Timeout", "1");
    // No subscribe reply, so the handled poll needs no SMTP server.
    AddList("news", "join", "leave", /*delete_mail=*/true, /*reply_subscribe=*/false);
    CreateFormWith(nullptr, nullptr);

    form->startbuttonClick();
    EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to " + pop_server.address(),
                                 " POP - " + c.reason}))
        << c.what;
    EXPECT_FALSE(form->POP1().Connected()) << c.what << ": the connection is not held";
    EXPECT_EQ(pop_server.received(), c.first_received) << c.what;
    EXPECT_EQ(States(), "0100 timer on") << c.what;
    EXPECT_EQ(form->PanelText(2).toStdString(), "Poll Failed (1) - Next: 1") << c.what;
    EXPECT_TRUE(error_reports.empty()) << c.what;

    std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
    form->Timer1Timer();
    EXPECT_TRUE(pop_server.WaitDone(5000)) << c.what << ": " << pop_server.failures();
    const Texts log = LogTexts();
    // The first three lines belong to the failed poll; the rest are the next poll's.
    EXPECT_EQ(Texts(log.begin() + 3, log.end()),
              (Texts{" POP - Mailbox read again after 1 failed poll", " ADD - ann@x.org added to list",
                     " POP - Deleting Subscription Mail", " SMT - SMTP Connection Closed",
                     " POP - POP3 Connection Closed"}))
        << c.what;
    EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n") << c.what;
    EXPECT_EQ(form->PanelText(2).toStdString(), "Minutes Until Next Event: 1") << c.what;
    EXPECT_EQ(form->PanelText(0).toStdString(), "Added - 1") << c.what;
    // The loop runs inside one fixture, so the form and the list folder are dropped before the
    // next case adds them again.
    form.reset();
    std::filesystem::remove_all(ListFolder("news"));
  }
}

TEST_F(ScriptedCycle, AListKeyWithoutDelete) {
  ScriptedServer pop_server(
      Join({PopLogin(1), PopInfo(1, "ann@x.org", "join"), {Expect("QUIT", "+OK bye")}}));
  Configure(pop_server, "127.0.0.1:1");
  AddList("news", "join", "leave");
  {
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\news", false);
    // Removes only the Delete value from the list's registry key.
    reg.DeleteValue("Delete");
  }
  CreateFormWith(nullptr, nullptr);
  form->startbuttonClick();
  EXPECT_TRUE(pop_server.WaitDone()) << pop_server.failures();
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to " + pop_server.address(),
                               " ERR - Unknown Error Received", " SMT - SMTP Connection Closed",
                               " POP - POP3 Connection Closed"}));
  EXPECT_FALSE(testsupport::Exists(Members("news")));
  EXPECT_EQ(States(), "0100 timer on");
}

TEST_F(ScriptedCycle, AMissingReplyFile) {
  ScriptedServer pop_server(Join({PopLogin(1), PopInfo(1, "ann@x.org", "join"), PopInfo(1, "ann@x.org", "join"),
                                  {Expect("DELE 1", "+OK"), Expect("QUIT", "+OK bye")}}));
  ScriptedServer smtp_server({});
  Configure(pop_server, smtp_server.address());
  AddList("news", "join", "leave");
  // Without the subscribe reply file, the member is still added and the mail deleted, but no SMTP
  // connection is made.
  std::filesystem::remove(ListFolder("news") + "/SubReply.txt");
  CreateFormWith(nullptr, nullptr);
  form->startbuttonClick();
  EXPECT_TRUE(pop_server.WaitDone()) << pop_server.failures();
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to " + pop_server.address(),
                               " ADD - ann@x.org added to list", " ERR - Unknown Error Received",
                               " POP - Deleting Subscription Mail", " SMT - SMTP Connection Closed",
                               " POP - POP3 Connection Closed"}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n") << "the subscriber stays added";
  EXPECT_EQ(smtp_server.connections(), 0);
}

TEST_F(ScriptedCycle, ARefusedRecipientThenTheNextReplyGoesToItsOwnRequester) {
  // Two cycles: ann's reply is refused, bob's in the next minute is not.
  ScriptedServer pop_server(Join({PopLogin(1), PopInfo(1, "Ann <ann@x.org>", "join"), PopInfo(1, "ann@x.org", "join"),
                                  {Expect("DELE 1", "+OK"), Expect("QUIT", "+OK bye"), Accept()},
                                  PopLogin(1), PopInfo(1, "bob@x.org", "join"), PopInfo(1, "bob@x.org", "join"),
                                  {Expect("DELE 1", "+OK"), Expect("QUIT", "+OK bye")}}));
  // "EHLO *" accepts any greeting name. The first connection refuses ann and quits; the second
  // delivers bob's reply.
  ScriptedServer smtp_server({
      Send("220 mail ready"),
      Expect("EHLO *", "250 hello"),
      Expect("MAIL FROM:<owner@news.org>", "250 ok"),
      Expect("RCPT TO:<ann@x.org>", "550 no such user here"),
      Expect("QUIT", "221 bye"),
      Accept(),
      Send("220 mail ready"),
      Expect("EHLO *", "250 hello"),
      Expect("MAIL FROM:<owner@news.org>", "250 ok"),
      Expect("RCPT TO:<bob@x.org>", "250 ok"),
      Expect("DATA", "354 go ahead"),
      Data("250 stored"),
      Expect("QUIT", "221 bye"),
  });
  Configure(pop_server, smtp_server.address());
  AddList("news", "join", "leave");
  CreateFormWith(nullptr, nullptr);
  form->startbuttonClick();
  const std::string smtp = " SMT - Connecting to " + smtp_server.address();
  const Texts first{" Started Sifting", " POP - Connecting to " + pop_server.address(),
                    " ADD - ann@x.org added to list", smtp, " SMT - Sending Auto Replies",
                    " SMTP - ann@x.org Rejected", " ERR - Unknown Error Received",
                    " POP - Deleting Subscription Mail", " SMT - SMTP Connection Closed",
                    " POP - POP3 Connection Closed"};
  EXPECT_EQ(LogTexts(), first);

  form->Timer1Timer();
  EXPECT_TRUE(pop_server.WaitDone()) << pop_server.failures();
  EXPECT_TRUE(smtp_server.WaitDone()) << smtp_server.failures();
  Texts both = first;
  for (const std::string& line :
       {" POP - Connecting to " + pop_server.address(), std::string(" ADD - bob@x.org added to list"), smtp,
        std::string(" SMT - Sending Auto Replies"), std::string(" SMT - Auto Replies Sent"),
        std::string(" POP - Deleting Subscription Mail"), std::string(" SMT - SMTP Connection Closed"),
        std::string(" POP - POP3 Connection Closed")}) {
    both.push_back(line);
  }
  EXPECT_EQ(LogTexts(), both);
  ASSERT_EQ(smtp_server.data().size(), 1u);
  EXPECT_EQ(HeaderLine(smtp_server.data()[0], "Subject"), "Subscription - news");
  // Checks that the second reply is addressed to bob alone.
  EXPECT_EQ(HeaderLine(smtp_server.data()[0], "To"), "<bob@x.org>") << "ann's address must not linger";
  EXPECT_NE(smtp_server.data()[0].find("Welcome to news"), std::string::npos);
  // ann stays a member although her reply was refused.
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\nbob@x.org\r\n");
  EXPECT_EQ(form->PanelText(0), "Added - 2");
  EXPECT_TRUE(error_reports.empty());
}

TEST_F(ScriptedCycle, ReplyFailuresThatEndTheWalk) {
  // No server on this port: the client's error event logs the failure, and
  // the cycle adds no ERR line of its own.
  const std::string closed_port = "127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  // No sender address: the message check fails on the opened connection,
  // which is then closed properly.
  ScriptedServer no_sender_server({Send("220 mail ready"), Expect("EHLO *", "250 hello"), Expect("QUIT", "221 bye")});
  const struct {
    const char* what;
    std::string smtp;
    std::string return_email;
    Texts lines;
  } cases[] = {
      {"server not reached", closed_port, "owner@news.org",
       {" SMT - Connecting to " + closed_port, " SMTP - [10061] Connection refused"}},
      {"empty Return E-mail", no_sender_server.address(), "",
       {" SMT - Connecting to " + no_sender_server.address(), " ERR - Unknown Error Received"}},
  };
  for (const auto& c : cases) {
    ScriptedServer pop_server(Join({PopLogin(1), PopInfo(1, "ann@x.org", "join"), PopInfo(1, "ann@x.org", "join"),
                                    {Expect("DELE 1", "+OK"), Expect("QUIT", "+OK bye")}}));
    Configure(pop_server, c.smtp);
    AddList("news", "join", "leave");
    {
      settings::TRegistry reg;
      reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\news", false);
      // Overwrites the list's Return E-mail value, empty in the second case.
      reg.WriteString("Return E-mail", c.return_email);
    }
    CreateFormWith(nullptr, nullptr);
    form->startbuttonClick();
    EXPECT_TRUE(pop_server.WaitDone()) << c.what << ": " << pop_server.failures();
    Texts expected{" Started Sifting", " POP - Connecting to " + pop_server.address(),
                   " ADD - ann@x.org added to list"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    for (const char* tail : {" POP - Deleting Subscription Mail", " SMT - SMTP Connection Closed",
                             " POP - POP3 Connection Closed"}) {
      expected.push_back(tail);
    }
    EXPECT_EQ(LogTexts(), expected) << c.what;
    EXPECT_TRUE(error_reports.empty()) << c.what;
    form.reset();
    std::filesystem::remove_all(ListFolder("news"));
  }
  EXPECT_TRUE(no_sender_server.WaitDone()) << no_sender_server.failures();
}

TEST_F(ScriptedCycle, StopWhileTheMailboxIsRead) {
  // The server goes quiet after the first LIST; Stop is pressed while the
  // client waits for the answer.
  Steps script = PopLogin(1);
  script.push_back(Expect("LIST 1", "+OK 1 100"));
  // The server answers LIST and then stays quiet, leaving the client waiting on its next command.
  script.push_back(Silence());
  ScriptedServer pop_server(script);
  Configure(pop_server, "127.0.0.1:1");
  CreateFormWith(nullptr, nullptr);
  bool pressed = false;
  platform::SetMessagePump([&] {
    // Five received lines are USER, PASS, STAT, LIST and the unanswered command after it. Stop is
    // then pressed once from inside the wait.
    if (!pressed && pop_server.received().size() >= 5) {
      pressed = true;
      form->stopbuttonClick();
    }
  });
  form->startbuttonClick();
  // startbuttonClick returns only after the cancelled read, so the hook can be dropped here.
  platform::SetMessagePump(nullptr);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to " + pop_server.address(),
                               " Stopped Sifting", " POP - Operation has been canceled"}));
  EXPECT_TRUE(error_reports.empty());
  // After Stop, Start, Options and Close are enabled, Stop is not, and the timer is off.
  EXPECT_EQ(States(), "1011 timer off");
  EXPECT_FALSE(form->POP1().Connected());
}

}  // namespace
}  // namespace watcher
