// The SMTP and POP3 clients against hostile servers: one table of scripted
// misbehaviours. Every case must end with a clear error, by the time limit
// or by one of the clients' bounds, and leave the connection closed; none
// may crash or hold the caller. Limits are short (one second) so the table
// stays quick; the bounds are the clients' own defaults unless a case says
// otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/mail_servers.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"
#include "transport/remote_pop.h"
#include "transport/smtp.h"
#include "transcript.h"


namespace {

const std::string kTooLong = "ESocketError: Server reply line is longer than the allowed maximum";
const std::string kTooLarge = "ESocketError: Server answer is larger than the allowed maximum";
const std::string kTimedOut = "ETimedOutError: Operation timed out";
const std::string kReset = "ESocketError: [10054] Connection reset by peer";

Steps PopLogin(const std::string& stat) {
  return {Send("+OK ready"), Expect("USER sifter", "+OK"), Expect("PASS secret", "+OK"), Expect("STAT", stat)};
}

Steps SmtpToData() {
  return {Send("220 ready"), Expect("EHLO *", "250 hello"), Expect("MAIL FROM:<a@x.org>", "250 ok"),
          Expect("RCPT TO:<b@x.org>", "250 ok"), Expect("DATA", "354 go")};
}

// A literal with its NUL bytes (the final terminator left out).
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// A text that repeats a pattern up to size bytes.
std::string Repeat(const std::string& pattern, size_t size) {
  std::string s;
  s.reserve(size + pattern.size());
  while (s.size() < size) s += pattern;
  return s;
}

enum class Client { Smtp, Pop };

struct HostileCase {
  const char* name;
  Client client;
  Steps script;
  std::string outcome;
  std::function<void(TagSocket&)> tune = nullptr;  // bounds set for the case, if any
};

std::vector<HostileCase> Cases() {
  const std::string megabyte = Repeat("0123456789abcdef", 1 << 20);
  return {
      {"a 1 MB greeting line", Client::Smtp, {Send("220 " + megabyte), Silence()}, kTooLong},
      {"a 1 MB status line", Client::Pop, {Send("+OK " + megabyte), Silence()}, kTooLong},
      {"a 1 MB reply line after DATA", Client::Smtp, SmtpToData() + Steps{Data("250 " + megabyte), Silence()},
       kTooLong},
      {"a line that never ends, sent without pause", Client::Smtp, {Flood("x")}, kTooLong},
      // The whole reply shares one time limit: the bound is kept small so it
      // is reached first even on a slow (sanitizer) build.
      {"an endless multi-line greeting", Client::Smtp, {Flood("220-and more\r\n")}, kTooLarge,
       [](TagSocket& s) { s.MaxMultiLineSize = 64 << 10; }},
      {"an endless TOP answer", Client::Pop,
       PopLogin("+OK 1 100") + Steps{Expect("LIST 1", "+OK 1 100"), Expect("TOP 1 1", "+OK"),
                                     Flood("Received: from nowhere\r\n")},
       kTooLarge,
       [](TagSocket& s) { s.MaxMultiLineSize = 1 << 20; }},
      {"an endless TOP answer in one line", Client::Pop,
       PopLogin("+OK 1 100") + Steps{Expect("LIST 1", "+OK 1 100"), Expect("TOP 1 1", "+OK"), Flood("y")},
       kTooLarge,
       [](TagSocket& s) { s.MaxMultiLineSize = 1 << 20; }},
      {"a greeting that never ends its line", Client::Smtp, {SendRaw("220 ready, almost"), Silence()}, kTimedOut},
      {"a TOP answer that never ends", Client::Pop,
       PopLogin("+OK 1 100") + Steps{Expect("LIST 1", "+OK 1 100"), Expect("TOP 1 1", "+OK\r\nSubject: x"),
                                     Silence()},
       kTimedOut},
      {"a greeting at one byte per second", Client::Smtp, {Trickle("220 ready\r\n", 1000)}, kTimedOut},
      {"a status line at one byte per second", Client::Pop, {Trickle("+OK ready\r\n", 1000)}, kTimedOut},
      {"a multi-line greeting dripping one byte every 50 ms", Client::Smtp,
       {Trickle(Repeat("220-x\r\n", 700), 50)}, kTimedOut},
      {"a TOP answer dripping one byte every 50 ms", Client::Pop,
       PopLogin("+OK 1 100") + Steps{Expect("LIST 1", "+OK 1 100"), Expect("TOP 1 1", "+OK"),
                                     Trickle(Repeat("X: y\r\n", 700), 50)},
       kTimedOut},
      {"the server closes in the greeting", Client::Smtp, {SendRaw("220 rea"), Close()}, kReset},
      {"the server closes in a multi-line greeting", Client::Smtp, {SendRaw("220-first\r\n220 rea"), Close()},
       kReset},
      {"the server closes in the TOP answer", Client::Pop,
       PopLogin("+OK 1 100") + Steps{Expect("LIST 1", "+OK 1 100"), Expect("TOP 1 1", "+OK\r\nSubject: x\r\n"),
                                     Close()},
       kReset},
      {"the server closes in the reply to the data", Client::Smtp, SmtpToData() + Steps{{ScriptStep::Kind::Data, "", ""}, SendRaw("25"), Close()},
       kReset},
      {"a message count of 2147483647 whose LIST fails", Client::Pop,
       PopLogin("+OK 2147483647 1") + Steps{Expect("CAPA", "-ERR unknown command"), Expect("LIST 1", "-ERR no such message")},
       "EServerError: -ERR no such message"},
      {"a message count of 2147483647 answered without end", Client::Pop,
       PopLogin("+OK 2147483647 1") + Steps{Flood("+OK 1 1\r\n+OK\r\nSubject: x\r\n\r\n.\r\n")}, kTooLarge,
       [](TagSocket& s) { static_cast<TmsRemotePOP&>(s).MaxInfoSize = 1 << 20; }},
      {"a message count of 2147483647 answered without end, pipelined", Client::Pop,
       PopLogin("+OK 2147483647 1") + Steps{Expect("CAPA", "+OK\r\nPIPELINING\r\n."),
                                            Flood("+OK 1 1\r\n+OK\r\nSubject: x\r\n\r\n.\r\n")},
       kTooLarge, [](TagSocket& s) { static_cast<TmsRemotePOP&>(s).MaxInfoSize = 1 << 20; }},
      {"a message count beyond 32 bits", Client::Pop, PopLogin("+OK 99999999999 1"),
       "EConvertError: '99999999999' is not a valid integer value"},
      {"NUL bytes in every SMTP reply", Client::Smtp,
       {Send(Bytes("220 re\0dy")), Expect("EHLO *", Bytes("250 \0")),
        Expect("MAIL FROM:<a@x.org>", Bytes("250\0")),
        Expect("RCPT TO:<b@x.org>", Bytes("550 \0no")), Expect("QUIT", "221 bye")},
       // The exception's text ends at the NUL.
       "EServerError: 550 "},
      {"NUL bytes in a TOP answer", Client::Pop,
       PopLogin("+OK 1 100") + Steps{Expect("LIST 1", Bytes("+OK 1 \0")),
                                     Expect("TOP 1 1", Bytes("+OK\r\nSubject: a\0b\r\n\0\r\n.")),
                                     Expect("QUIT", "+OK")},
       "ok"},
  };
}

class HostileServerTest : public ::testing::TestWithParam<HostileCase> {};

// Each case runs in plain text and again over TLS (TLS from the first
// byte, through a relay in front of the scripted server): the bounds and
// limits must hold for encrypted reads and writes just as well.
struct FrontCertificate {
  testsupport::TestCertificates certs;
  testsupport::TestCertificates::Issued cert = certs.Make("hostile", testsupport::CertKind::Good);
};

// Made once for the whole program, on first use.
const FrontCertificate& Certificate() {
  static const FrontCertificate made;
  return made;
}

void RunCase(const HostileCase& c, bool over_tls) {
  ScriptedServer server(c.script);
  std::unique_ptr<testsupport::TlsFront> front;
  if (over_tls)
    front = std::make_unique<testsupport::TlsFront>(server.port(), Certificate().cert.cert, Certificate().cert.key);
  auto secure = [&](TmsMailBase& client) {
    if (!over_tls) return;
    client.Security = secTLS;
    client.CAFile = Certificate().certs.ca_file();
    client.Server = front->address();
  };
  std::string outcome;
  bool connected_after = true;
  if (c.client == Client::Smtp) {
    mail::TmsMessage message;
    message.Sender().SetAddress("a@x.org");
    message.Recipients().AddAddress("b@x.org");
    message.SetSubject("Hostile");
    message.Body().Add("body");
    TmsSMTP smtp;
    smtp.SetWinsockLoaded(true);
    smtp.Server = server.address();
    smtp.SetTimeOut(1);
    smtp.MailMessage = &message;
    secure(smtp);
    if (c.tune) c.tune(smtp);
    outcome = Outcome([&] { smtp.Send(); });
    connected_after = smtp.Connected();
  } else {
    TmsRemotePOP pop;
    pop.SetWinsockLoaded(true);
    pop.Server = server.address();
    pop.UserName = "sifter";
    pop.Password = "secret";
    pop.SetTimeOut(1);
    secure(pop);
    if (c.tune) c.tune(pop);
    outcome = Outcome([&] { pop.UpdateInfo(); });
    // A server's own refusal leaves the connection for the owner to end.
    if (outcome.rfind("EServerError", 0) == 0 || outcome.rfind("EConvertError", 0) == 0) pop.Close();
    connected_after = pop.Connected();
  }
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_FALSE(connected_after);
  EXPECT_TRUE(server.WaitDone(25000));
  EXPECT_EQ(server.failures(), "");
}

TEST_P(HostileServerTest, EndsWithAClearError) { RunCase(GetParam(), false); }

TEST_P(HostileServerTest, EndsWithAClearErrorOverTls) { RunCase(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Table, HostileServerTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
