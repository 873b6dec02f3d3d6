// The POP3 client against scripted servers: one table of transcripts for the
// cycle of the watcher and its branches, with the events and what the
// client learnt.
#include <gtest/gtest.h>

#include <functional>

#include "event_log.h"
#include "platform/winsock.h"
#include "support/scripted_server.h"
#include "transport/remote_pop.h"
#include "transcript.h"

using transport_test::EventLog;

namespace {

// Builds the start of each logged-in script: greeting, USER and PASS with the names the test sets,
// then STAT answered with the given line. A case picks the counts this way; for example "+OK 2
// 640" is later checked as MessageCount 2 and MailboxSize 640.
Steps LoginWith(const std::string& stat) {
  return {Send("+OK POP3 ready"), Expect("USER sifter", "+OK"), Expect("PASS secret", "+OK logged in"),
          Expect("STAT", stat)};
}

std::string Top(const std::string& subject) {
  return "+OK\r\nSubject: " + subject + "\r\nFrom: a@x.org\r\n\r\nfirst body line\r\n.";
}

// A script holds every line the server sends or may receive, QUIT included, so any extra command
// from the client fails it. The events are compared in order with the EventLog, and a null check
// is skipped.
struct PopCase {
  const char* name;
  Steps script;
  std::function<void(TmsRemotePOP&)> run;
  std::string outcome;
  std::vector<std::string> events;  // notifications of the run, in order
  std::function<void(TmsRemotePOP&)> check;
};

// KeepConnection is set before UpdateInfo so the scan does not QUIT. MarkForDelete takes a
// zero-based index, so 1 is the second entry; the script shows DELE 2 and the event OnDeleting:1.
// The first case's script also shows that ApplyMarks sends LIST 2 and TOP 2 again before DELE 2.
void Cycle(TmsRemotePOP& pop) {
  pop.Connect();
  pop.KeepConnection = true;
  pop.UpdateInfo();
  pop.MarkForDelete(1);
  pop.ApplyMarks();
  pop.Disconnect();
}

// Connects with STLS asked, expects that failure, then disconnects.
std::function<void(TmsRemotePOP&)> StartTlsConnect(const std::string& failure) {
  // The failure text is captured by value because the lambda outlives this call. Secure() stays
  // false after the failure, and Disconnect still sends the QUIT each script ends with.
  return [failure](TmsRemotePOP& pop) {
    pop.Security = secStartTLS;
    EXPECT_EQ(Outcome([&] { pop.Connect(); }), failure);
    EXPECT_FALSE(pop.Secure());
    pop.Disconnect();
  };
}

std::vector<PopCase> Cases() {
  return {
      {"the watcher's cycle over two messages, the second handled",
       LoginWith("+OK 2 640") + Steps{Expect("LIST 1", "+OK 1 320"), Expect("TOP 1 1", Top("one")),
                                      Expect("LIST 2", "+OK 2 330"), Expect("TOP 2 1", Top("two")),
                                      Expect("LIST 2", "+OK 2 330"), Expect("TOP 2 1", Top("two")),
                                      Expect("DELE 2", "+OK deleted"), Expect("QUIT", "+OK bye")},
       Cycle, "ok",
       {"OnOpen", "OnUpdatingInfo", "OnNextInfoUpdated:0", "OnNextInfoUpdated:1", "OnInfoUpdated",
        "OnTransferringData", "OnDeleting:1", "OnDataTransfered", "OnClosing", "OnClosed"},
       [](TmsRemotePOP& pop) {
         // Both numbers come from the STAT reply "+OK 2 640".
         EXPECT_EQ(pop.MessageCount, 2);
         EXPECT_EQ(pop.MailboxSize, 640);
         ASSERT_EQ(pop.Info.Count(), 2);
         EXPECT_EQ(pop.Info.Items(0).Size, 320);
         // Only the two header lines are kept; "first body line" after the empty line is not.
         EXPECT_EQ(pop.Info.Items(1).Headers.Items(),
                   (std::vector<std::string>{"Subject: two", "From: a@x.org"}));
         EXPECT_FALSE(pop.Connected());
       }},
      {"empty mailbox: no entries, ApplyMarks does nothing, Disconnect quits",
       LoginWith("+OK 0 0") + Steps{Expect("QUIT", "+OK bye")},
       [](TmsRemotePOP& pop) {
         // With KeepConnection true the socket stays open after UpdateInfo. With zero messages no
         // LIST or TOP is sent, and ApplyMarks sends nothing, because the script holds only QUIT.
         pop.KeepConnection = true;
         pop.UpdateInfo();
         pop.ApplyMarks();
         EXPECT_TRUE(pop.Connected());
         pop.Disconnect();
       },
       "ok", {"OnOpen", "OnUpdatingInfo", "OnInfoUpdated", "OnClosing", "OnClosed"},
       [](TmsRemotePOP& pop) { EXPECT_EQ(pop.Info.Count(), 0); }},
      {"LIST without a size gives the number; TOP without an empty line keeps every line",
       LoginWith("+OK 1 99") + Steps{Expect("LIST 1", "+OK 1"),
                                     Expect("TOP 1 1", "+OK\r\nSubject: x\r\n..dotted: kept\r\n."),
                                     Expect("QUIT", "+OK")},
       [](TmsRemotePOP& pop) { pop.UpdateInfo(); }, "ok",
       {"OnOpen", "OnUpdatingInfo", "OnNextInfoUpdated:0", "OnClosing", "OnClosed", "OnInfoUpdated"},
       [](TmsRemotePOP& pop) {
         // LIST answered "+OK 1" has no size field, so Size takes the message number, 1.
         EXPECT_EQ(pop.Info.Items(0).Size, 1);
         // With no empty line to end the header part, every line after "+OK" lands in Headers as
         // it came. "..dotted: kept" is not unstuffed here, and the expected list also holds ".".
         EXPECT_EQ(pop.Info.Items(0).Headers.Items(), (std::vector<std::string>{"Subject: x", "..dotted: kept", "."}));
       }},
      {"KeepConnection false: UpdateInfo quits, ApplyMarks logs in again",
       LoginWith("+OK 1 10") + Steps{Expect("LIST 1", "+OK 1 10"), Expect("TOP 1 1", Top("a")), Expect("QUIT", "+OK"),
                                     Accept()} +
           LoginWith("+OK 1 10") + Steps{Expect("LIST 1", "+OK 1 10"), Expect("TOP 1 1", Top("a")),
                                         Expect("DELE 1", "+OK"), Expect("QUIT", "+OK")},
       [](TmsRemotePOP& pop) {
         // KeepConnection keeps its default here, so UpdateInfo ends with QUIT, and the events
         // show OnClosed before OnInfoUpdated.
         pop.UpdateInfo();
         EXPECT_FALSE(pop.Connected());
         // The mark uses the Info kept from the closed session. ApplyMarks logs in again and, per
         // the script, re-reads LIST 1 and TOP 1 before DELE 1.
         pop.MarkForDelete(0);
         pop.ApplyMarks();
       },
       "ok",
       {"OnOpen", "OnUpdatingInfo", "OnNextInfoUpdated:0", "OnClosing", "OnClosed", "OnInfoUpdated", "OnOpen",
        "OnTransferringData", "OnDeleting:0", "OnDataTransfered", "OnClosing", "OnClosed"},
       nullptr},
      {"refused password: the socket stays open until Disconnect",
       Steps{Send("+OK ready"), Expect("USER sifter", "+OK"), Expect("PASS secret", "-ERR authentication failed"),
             Expect("QUIT", "+OK")},
       [](TmsRemotePOP& pop) {
         // The refused PASS raises the server's line, yet Connected stays true. Disconnect is
         // therefore needed to send QUIT and produce OnClosing and OnClosed.
         const std::string got = Outcome([&] { pop.Connect(); });
         EXPECT_EQ(got, "EServerError: -ERR authentication failed");
         EXPECT_TRUE(pop.Connected());
         pop.Disconnect();
       },
       "ok", {"OnOpen", "OnClosing", "OnClosed"}, nullptr},
      {"greeting refused", Steps{Send("-ERR busy")}, [](TmsRemotePOP& pop) { pop.Connect(); },
       "EServerError: -ERR busy", {"OnOpen"}, nullptr},
      {"STAT numbers that are no numbers",
       Steps{Send("+OK ready"), Expect("USER sifter", "+OK"), Expect("PASS secret", "+OK"), Expect("STAT", "+OK two 9")},
       [](TmsRemotePOP& pop) { pop.Connect(); }, "EConvertError: 'two' is not a valid integer value", {"OnOpen"},
       nullptr},
      {"STAT without numbers keeps the counts",
       LoginWith("+OK") + Steps{Expect("QUIT", "+OK")},
       [](TmsRemotePOP& pop) {
         // STAT "+OK" without numbers is not an error, and Connect succeeds.
         pop.Connect();
         pop.Disconnect();
       },
       "ok", {"OnOpen", "OnClosing", "OnClosed"},
       [](TmsRemotePOP& pop) {
         // Both counts stay at -1, the value they hold when no STAT numbers were read.
         EXPECT_EQ(pop.MessageCount, -1);
         EXPECT_EQ(pop.MailboxSize, -1);
       }},
      {"a refused DELE does not stop the cycle",
       LoginWith("+OK 2 20") + Steps{Expect("LIST 1", "+OK 1 10"), Expect("TOP 1 1", Top("a")),
                                     Expect("LIST 2", "+OK 2 10"), Expect("TOP 2 1", Top("b")),
                                     Expect("LIST 1", "+OK 1 10"), Expect("TOP 1 1", Top("a")),
                                     Expect("DELE 1", "-ERR locked"), Expect("LIST 2", "+OK 2 10"),
                                     Expect("TOP 2 1", Top("b")), Expect("DELE 2", "+OK"), Expect("QUIT", "+OK")},
       [](TmsRemotePOP& pop) {
         // Both entries are marked. The script refuses the first DELE with "-ERR locked", yet the
         // client goes on to LIST 2, TOP 2 and DELE 2, and the outcome stays "ok".
         pop.KeepConnection = true;
         pop.UpdateInfo();
         pop.MarkForDelete(0);
         pop.MarkForDelete(1);
         pop.ApplyMarks();
       },
       "ok",
       {"OnOpen", "OnUpdatingInfo", "OnNextInfoUpdated:0", "OnNextInfoUpdated:1", "OnInfoUpdated",
        "OnTransferringData", "OnDeleting:0", "OnDeleting:1", "OnDataTransfered", "OnClosing", "OnClosed"},
       nullptr},
      {"a failing LIST keeps the entries already read",
       LoginWith("+OK 2 20") + Steps{Expect("LIST 1", "+OK 1 10"), Expect("TOP 1 1", Top("a")),
                                     Expect("LIST 2", "-ERR no such message"), Expect("QUIT", "+OK")},
       [](TmsRemotePOP& pop) {
         // The refused LIST 2 raises, but the connection survives for the QUIT, and Info keeps
         // entry 1.
         pop.KeepConnection = true;
         const std::string got = Outcome([&] { pop.UpdateInfo(); });
         EXPECT_EQ(got, "EServerError: -ERR no such message");
         pop.Disconnect();
       },
       "ok", {"OnOpen", "OnUpdatingInfo", "OnNextInfoUpdated:0", "OnClosing", "OnClosed"},
       [](TmsRemotePOP& pop) { EXPECT_EQ(pop.Info.Count(), 1); }},
      // Asked for TLS, the client never logs in over plain text: the script
      // holds every line the server may get, so a USER would fail it.
      {"STLS asked but missing from CAPA: no USER, no password",
       Steps{Send("+OK ready"), Expect("CAPA", "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n."), Expect("QUIT", "+OK")},
       StartTlsConnect("ESocketError: The server does not offer STLS, so the connection cannot be secured"), "ok",
       {"OnOpen", "OnClosing", "OnClosed"}, nullptr},
      {"STLS asked but CAPA unknown", Steps{Send("+OK ready"), Expect("CAPA", "-ERR what?"), Expect("QUIT", "+OK")},
       StartTlsConnect("ESocketError: The server does not offer STLS, so the connection cannot be secured"), "ok",
       {"OnOpen", "OnClosing", "OnClosed"}, nullptr},
      {"STLS refused: the server's words",
       Steps{Send("+OK ready"), Expect("CAPA", "+OK\r\nUSER\r\nstls\r\n."), Expect("STLS", "-ERR not today"),
             Expect("QUIT", "+OK")},
       StartTlsConnect("EServerError: -ERR not today"), "ok", {"OnOpen", "OnClosing", "OnClosed"}, nullptr},
      {"RETR gives the message as stored: dot-stuffing undone, no terminator",
       LoginWith("+OK 1 99") + Steps{Expect("RETR 1", "+OK 40 octets\r\nSubject: r\r\n\r\n..line\r\n..\r\nlast\r\n."),
                                     Expect("QUIT", "+OK")},
       [](TmsRemotePOP& pop) {
         // RETR drops the "+OK 40 octets" status line and turns "..line" into ".line" and ".."
         // into ".". It removes the final "." terminator while every line keeps its CRLF.
         pop.Connect();
         platform::TMemoryStream text;
         pop.RetrieveMessage(0, text);
         EXPECT_EQ(text.DataString(), "Subject: r\r\n\r\n.line\r\n.\r\nlast\r\n");
         pop.Disconnect();
       },
       "ok", {"OnOpen", "OnClosing", "OnClosed"}, nullptr},
      {"RETR refused: the server's words, the connection kept",
       LoginWith("+OK 1 99") + Steps{Expect("RETR 1", "-ERR no such message"), Expect("QUIT", "+OK")},
       [](TmsRemotePOP& pop) {
         // A refused RETR writes nothing to the stream, and the same connection still answers
         // QUIT.
         pop.Connect();
         platform::TMemoryStream text;
         EXPECT_EQ(Outcome([&] { pop.RetrieveMessage(0, text); }), "EServerError: -ERR no such message");
         EXPECT_EQ(text.Size(), 0);
         pop.Disconnect();
       },
       "ok", {"OnOpen", "OnClosing", "OnClosed"}, nullptr},
      {"a line break in the password is not sent",
       Steps{Send("+OK ready"), Expect("USER sifter", "+OK")},
       [](TmsRemotePOP& pop) {
         // Connect raises before PASS goes out. The script ends after USER, so nothing more
         // reaches the server, and the only event is OnOpen.
         pop.Password = "secret\r\nDELE 1";
         pop.Connect();
       },
       "ESocketError: A command may not contain CR, LF or NUL characters", {"OnOpen"}, nullptr},
  };
}

// Each case gets a fresh server and client; SetTimeOut(2) keeps a stalled script from hanging the
// test.
TEST(Pop3, DialogueTranscripts) {
  platform::Winsock().Load();
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    TmsRemotePOP pop;
    pop.SetTimeOut(2);
    pop.Server = server.address();
    pop.UserName = "sifter";
    pop.Password = "secret";
    EventLog log;
    log.Attach(pop);
    // With OnError cleared, errors appear only in the outcome string and never in the event list.
    pop.OnError = nullptr;  // errors are in the outcome
    // The POP-specific notifications are logged here. Those with an index get it appended, as in
    // "OnDeleting:1".
    pop.OnUpdatingInfo = [&](TagSocket*) { log.Add("OnUpdatingInfo"); };
    pop.OnInfoUpdated = [&](TagSocket*) { log.Add("OnInfoUpdated"); };
    pop.OnTransferringData = [&](TagSocket*) { log.Add("OnTransferringData"); };
    pop.OnDataTransfered = [&](TagSocket*) { log.Add("OnDataTransfered"); };
    pop.OnNextInfoUpdated = [&](TagSocket*, int n) { log.Add("OnNextInfoUpdated:" + std::to_string(n)); };
    pop.OnDeleting = [&](TagSocket*, int n) { log.Add("OnDeleting:" + std::to_string(n)); };
    EXPECT_EQ(Outcome([&] { c.run(pop); }), c.outcome);
    EXPECT_EQ(log.events, c.events);
    if (c.check) c.check(pop);
    // Close ends cases that stop without QUIT, such as the refused greeting, so WaitDone can see
    // the script finish.
    pop.Close();
    EXPECT_TRUE(server.WaitDone()) << "script not finished";
    EXPECT_EQ(server.failures(), "");
  }
}

// An empty UserName or Password makes Connect raise ESocketError naming the property. The only
// event is OnError with the same text, with no OnOpen, so the address is never contacted.
TEST(Pop3, AccountIsRequiredBeforeAnythingIsOpened) {
  platform::Winsock().Load();
  for (auto [user, password, text] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"", "secret", "UserName property is required"}, {"sifter", "", "Password property is required"}}) {
    TmsRemotePOP pop;
    pop.Server = "127.0.0.1:1";
    pop.UserName = user;
    pop.Password = password;
    EventLog log;
    log.Attach(pop);
    EXPECT_EQ(Outcome([&] { pop.Connect(); }), "ESocketError: " + text);
    EXPECT_EQ(log.events, std::vector<std::string>{"OnError:" + text});
  }
}

// With Info empty, index 0 is out of range. No Winsock or server is involved.
TEST(Pop3, MarkOutsideInfoIsAListError) {
  TmsRemotePOP pop;
  EXPECT_THROW(pop.MarkForDelete(0), platform::EListError);
}

// Progress while reading headers starts with perc -1 and t 0: the scan reports no percentage.
TEST(Pop3, ProgressOfHeaderReadingHasNoPercentage) {
  platform::Winsock().Load();
  ScriptedServer server(LoginWith("+OK 1 5") + Steps{Expect("LIST 1", "+OK 1 5"), Expect("TOP 1 1", Top("p")),
                                                     Expect("QUIT", "+OK")});
  TmsRemotePOP pop;
  pop.SetTimeOut(2);
  pop.Server = server.address();
  pop.UserName = "sifter";
  pop.Password = "secret";
  std::vector<std::pair<int, int>> progress;
  pop.OnProgress = [&](TagSocket*, int perc, int t) { progress.emplace_back(perc, t); };
  pop.UpdateInfo();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), std::make_pair(-1, 0));
}

}  // namespace
