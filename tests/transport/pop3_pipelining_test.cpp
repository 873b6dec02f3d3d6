// The header scan of a large mailbox: CAPA first, then, when the server
// announces PIPELINING, LIST and TOP in windows of 32 messages per write; a
// small mailbox or a server without the capability gets one round trip per
// command. Scripted servers, then Dovecot.
#include <gtest/gtest.h>

#include "mail/headers.h"
#include "platform/winsock.h"
#include "support/mail_servers.h"
#include "support/scripted_server.h"
#include "transport/remote_pop.h"
#include "transcript.h"


namespace {

Steps LoginWith(int count) {
  return {Send("+OK POP3 ready"), Expect("USER sifter", "+OK"), Expect("PASS secret", "+OK logged in"),
          Expect("STAT", "+OK " + std::to_string(count) + " 999")};
}

std::string Num(int n) { return std::to_string(n); }
std::string ListReply(int n) { return "+OK " + Num(n) + " " + Num(100 + n); }
std::string Top(int n) { return "+OK\r\nSubject: m" + Num(n) + "\r\nFrom: a@x.org\r\n\r\nbody\r\n."; }

const char* const kCapaPipelining = "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n.";
const char* const kCapaPlain = "+OK\r\nTOP\r\nUSER\r\n.";

// Messages first..last, each command waiting for its answer.
Steps LockStep(int first, int last) {
  Steps out;
  for (int n = first; n <= last; ++n) {
    out.push_back(Expect("LIST " + Num(n), ListReply(n)));
    out.push_back(Expect("TOP " + Num(n) + " 1", Top(n)));
  }
  return out;
}

// Messages first..last in one write; the answers as the server gives them,
// with answer overrides by position.
ScriptStep Window(int first, int last, const std::vector<std::pair<size_t, std::string>>& overrides = {}) {
  std::vector<std::string> lines, replies;
  for (int n = first; n <= last; ++n) {
    lines.push_back("LIST " + Num(n));
    lines.push_back("TOP " + Num(n) + " 1");
    replies.push_back(ListReply(n));
    replies.push_back(Top(n));
  }
  for (const auto& [at, reply] : overrides) replies.at(at) = reply;
  return Group(lines, replies);
}

struct Case {
  const char* name;
  int count;
  Steps script;  // after the login, up to the QUIT of the final Disconnect
  std::string outcome;
  int entries;  // Info entries afterwards: m1..m<entries>
};

std::vector<Case> Cases() {
  return {
      {"70 messages, PIPELINING announced: three windows", 70,
       Steps{Expect("CAPA", kCapaPipelining), Window(1, 32), Window(33, 64), Window(65, 70)}, "ok", 70},
      {"exactly one window", 32, Steps{Expect("CAPA", kCapaPipelining), Window(1, 32)}, "ok", 32},
      {"no PIPELINING in CAPA: a round trip each", 9, Steps{Expect("CAPA", kCapaPlain)} + LockStep(1, 9), "ok", 9},
      {"CAPA unknown to the server: a round trip each", 8, Steps{Expect("CAPA", "-ERR unknown command")} + LockStep(1, 8),
       "ok", 8},
      {"a small mailbox: no CAPA, the plain dialogue", 7, LockStep(1, 7), "ok", 7},
      {"a refused TOP inside a window: the rest is read and dropped, QUIT meets its own answer", 40,
       Steps{Expect("CAPA", kCapaPipelining), Window(1, 32, {{5, "-ERR message 3 is gone"}})},
       "EServerError: -ERR message 3 is gone", 2},
      {"a refused LIST inside a window", 40,
       Steps{Expect("CAPA", kCapaPipelining), Window(1, 32, {{0, "-ERR no such message"}})},
       "EServerError: -ERR no such message", 0},
      {"a refused LIST in the second window", 40,
       Steps{Expect("CAPA", kCapaPipelining), Window(1, 32), Window(33, 40, {{14, "-ERR no such message"}})},
       "EServerError: -ERR no such message", 39},
  };
}

}  // namespace

TEST(Pop3Pipelining, Transcripts) {
  platform::Winsock().Load();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(LoginWith(c.count) + c.script + Steps{Expect("QUIT", "+OK bye")});
    TmsRemotePOP pop;
    pop.SetTimeOut(2);
    pop.Server = server.address();
    pop.UserName = "sifter";
    pop.Password = "secret";
    pop.KeepConnection = true;
    EXPECT_EQ(Outcome([&] { pop.UpdateInfo(); }), c.outcome);
    ASSERT_EQ(pop.Info.Count(), c.entries);
    for (int i = 0; i < c.entries; ++i) {
      EXPECT_EQ(mail::GetHeaderValue(pop.Info.Items(i).Headers, "Subject"), "m" + Num(i + 1));
      EXPECT_EQ(pop.Info.Items(i).Size, 101 + i);
    }
    EXPECT_EQ(Outcome([&] { pop.Disconnect(); }), "ok");
    EXPECT_TRUE(server.WaitDone()) << "script not finished or connection left open";
    EXPECT_EQ(server.failures(), "");
  }
}

TEST(Pop3Pipelining, DovecotAnswersTheWindowsInOrder) {
  // Dovecot announces PIPELINING; 40 messages take two windows.
  platform::Winsock().Load();
  testsupport::Pop3Mailbox box;
  for (int n = 1; n <= 40; ++n)
    box.AddMessage("From: r" + Num(n) + "@example.org\r\nSubject: m" + Num(n) + "\r\n\r\nline\r\n.dot\r\n");
  TmsRemotePOP pop;
  pop.SetTimeOut(5);
  pop.Server = box.address();
  pop.UserName = box.user();
  pop.Password = box.password();
  pop.UpdateInfo();
  EXPECT_FALSE(pop.Connected());
  ASSERT_EQ(pop.Info.Count(), 40);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(mail::GetHeaderValue(pop.Info.Items(i).Headers, "Subject"), "m" + Num(i + 1));
    EXPECT_EQ(mail::GetHeaderValue(pop.Info.Items(i).Headers, "From"), "r" + Num(i + 1) + "@example.org");
  }
}
