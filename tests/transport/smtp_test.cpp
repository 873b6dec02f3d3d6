// The SMTP client against scripted servers: one table of transcripts for the
// dialogue's branches, then the data itself (dot transparency, line ends),
// the spool's life and failures of the connection.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "event_log.h"
#include "platform/winsock.h"
#include "support/scripted_server.h"
#include "support/test_support.h"
#include "transport/greeting_name.h"
#include "transport/smtp.h"
#include "transcript.h"

using transport_test::EventLog;

namespace {

// The dialogue does not depend on how a message is encoded: this message
// writes a plain spool of its own (subject, empty line, body lines).
class SpoolMessage : public mail::TmsMessage {
 public:
  // Truncates and rewinds, then writes "Subject: " and the subject, an empty line, and each body
  // line ended by CR LF. With subject "Test" and body "Hello", the spool is 24 bytes, which is the
  // size the SIZE cases measure against.
  void EncodeToStream(platform::TStream& stream) override {
    stream.SetSize(0);
    stream.SetPosition(0);
    std::string text = "Subject: " + Subject() + "\r\n\r\n";
    for (const auto& line : Body().Items()) text += line + "\r\n";
    stream.WriteString(text);
  }
};

// One call of OnAddressRejected: the refused address and the server's reply. The defaulted == lets
// whole lists be compared with EXPECT_EQ.
struct Rejection {
  std::string address, reply;
  bool operator==(const Rejection&) const = default;
};

// One transcript: what the case adds to the message, whether a proceeding handler is set, the
// server's side of the dialogue, the expected outcome text and the expected handler calls.
struct SmtpCase {
  const char* name;
  std::function<void(mail::TmsMessage&)> fill;  // on top of sender a@x.org, one body line
  bool proceed_handler;                          // a handler that lets the transaction go on
  std::vector<ScriptStep> script;
  std::string outcome;
  std::vector<Rejection> rejections;
};

void ToB(mail::TmsMessage& m) { m.Recipients().AddAddress("b@x.org", ""); }

// The greeting and a one-line EHLO reply, which announces no extensions, so the dialogue stays
// lock-step.
std::vector<ScriptStep> Greeting() { return {Send("220 ready"), Expect("EHLO *", "250 hello")}; }

// The common tail: DATA is answered with 354, the end of data with 250, and then comes QUIT.
const std::vector<ScriptStep> kDataAndQuit = {Expect("DATA", "354 go ahead"), Data("250 queued"),
                                              Expect("QUIT", "221 bye")};

std::vector<SmtpCase> Cases() {
  return {
      {"plain delivery", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                            Expect("RCPT TO:<b@x.org>", "250 ok")} +
           kDataAndQuit,
       "ok", {}},
      {"multi-line greeting and EHLO replies", ToB, false,
       Steps{Send("220-welcome\r\n220-to the\r\n220 server"), Expect("EHLO *", "250-x.org\r\n250-SIZE 1000\r\n250 HELP"),
        Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok")} +
           kDataAndQuit,
       "ok", {}},
      {"EHLO refused, then HELO: a server that knows only HELO is served as before", ToB, false,
       Steps{Send("220 ready"), Expect("EHLO *", "500 5.5.1 command unrecognized"), Expect("HELO *", "250 hello"),
             Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok")} +
           kDataAndQuit,
       "ok", {}},
      {"EHLO and HELO refused: no bare HELO, the server's text, then QUIT", ToB, false,
       {Send("220 ready"), Expect("EHLO *", "502 not implemented"), Expect("HELO *", "501 Syntax: HELO hostname"),
        Expect("QUIT", "221 bye")},
       "EServerError: 501 Syntax: HELO hostname", {}},
      {"greeting refused", ToB, false,
       {Send("554 not for you"), Expect("QUIT", "221 bye")}, "EServerError: 554 not for you", {}},
      {"second of three recipients refused, handler proceeds",
       [](mail::TmsMessage& m) {
         // The RCPT commands follow this order, so c is the second recipient and the one refused.
         for (auto a : {"b@x.org", "c@x.org", "d@x.org"}) m.Recipients().AddAddress(a, "");
       },
       true,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                            Expect("RCPT TO:<b@x.org>", "250 ok"),
                                            Expect("RCPT TO:<c@x.org>", "550 no such user"),
                                            Expect("RCPT TO:<d@x.org>", "250 ok")} +
           kDataAndQuit,
       "ok", {{"c@x.org", "550 no such user"}}},
      {"second of three recipients refused, no handler",
       [](mail::TmsMessage& m) {
         for (auto a : {"b@x.org", "c@x.org", "d@x.org"}) m.Recipients().AddAddress(a, "");
       },
       false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                            Expect("RCPT TO:<b@x.org>", "250 ok"),
                                            Expect("RCPT TO:<c@x.org>", "550 no such user"),
                                            Expect("QUIT", "221 bye")},
       "EServerError: 550 no such user", {}},
      {"refusals from CC and BCC report their own addresses, in list order",
       [](mail::TmsMessage& m) {
         // BCC is added first and To last, yet the script expects b, c, d. The client goes through
         // To, CC and BCC in that order, whatever order the entries were added in.
         m.BCC().AddAddress("d@x.org", "");
         m.CC().AddAddress("c@x.org", "");
         m.Recipients().AddAddress("b@x.org", "");
       },
       true,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                            Expect("RCPT TO:<b@x.org>", "250 ok"),
                                            Expect("RCPT TO:<c@x.org>", "550 cc gone"),
                                            Expect("RCPT TO:<d@x.org>", "553 bcc gone")} +
           kDataAndQuit,
       "ok", {{"c@x.org", "550 cc gone"}, {"d@x.org", "553 bcc gone"}}},
      {"CC only", [](mail::TmsMessage& m) { m.CC().AddAddress("c@x.org", ""); }, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                            Expect("RCPT TO:<c@x.org>", "250 ok")} +
           kDataAndQuit,
       "ok", {}},
      {"no sender: refused after the greeting, then QUIT",
       [](mail::TmsMessage& m) {
         // Overrides the sender set for every case. The check comes after the greeting and before
         // any MAIL command.
         m.Sender().SetAddress("");
         ToB(m);
       },
       false, Greeting() + Steps{Expect("QUIT", "221 bye")},
       "EMessageError: The address of sender is required", {}},
      {"line break in a recipient: nothing of it is sent",
       [](mail::TmsMessage& m) { m.Recipients().AddAddress("b@x.org>\r\nRCPT TO:<evil@y.org", ""); }, false,
       Greeting() + Steps{Expect("QUIT", "221 bye")},
       "EMessageError: An address may not contain CR, LF or NUL characters", {}},
      {"a command longer than 255 characters goes out whole",
       [](mail::TmsMessage& m) { m.Recipients().AddAddress(std::string(240, 'r') + "@example.org", ""); }, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                          Expect("RCPT TO:<" + std::string(240, 'r') + "@example.org>", "250 ok")} +
           kDataAndQuit,
       "ok", {}},
      {"sender refused", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "553 who?"), Expect("QUIT", "221 bye")},
       "EServerError: 553 who?", {}},
      {"a reply without a code counts as refused", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "OK"), Expect("QUIT", "221 bye")},
       "EServerError: OK", {}},
      {"DATA refused", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                            Expect("RCPT TO:<b@x.org>", "250 ok"),
                                            Expect("DATA", "554 no data today"), Expect("QUIT", "221 bye")},
       "EServerError: 554 no data today", {}},
      {"end of data refused", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                            Expect("RCPT TO:<b@x.org>", "250 ok"), Expect("DATA", "354 go"),
                                            Data("552 too big"), Expect("QUIT", "221 bye")},
       "EServerError: 552 too big", {}},
      // Once the end of data is answered with 2xx the message is delivered:
      // what the goodbye meets is no failure of the send.
      {"QUIT refused after a delivery", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                            Expect("RCPT TO:<b@x.org>", "250 ok"), Expect("DATA", "354 go"),
                                            Data("250 queued"), Expect("QUIT", "500 stay")},
       "ok", {}},
      {"server hangs up instead of answering QUIT after a delivery", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok"),
                          Expect("DATA", "354 go"), Data("250 queued"), Expect("QUIT", ""), Close()},
       "ok", {}},
      {"server hangs up right after accepting the data", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok"),
                          Expect("DATA", "354 go"), Data("250 queued"), Close()},
       "ok", {}},
      // A 421 says the server is closing the connection: its own text is the
      // failure, no QUIT follows (a line after the script fails the case), and
      // a 421 to RCPT is no refused recipient for the handler to wave through.
      {"421 instead of the greeting", ToB, false, {Send("421 mx closing, try later")},
       "EServerError: 421 mx closing, try later", {}},
      {"421 to EHLO", ToB, false, {Send("220 ready"), Expect("EHLO *", "421 too busy")},
       "EServerError: 421 too busy", {}},
      {"421 at RCPT, even with a handler that proceeds",
       [](mail::TmsMessage& m) {
         for (auto a : {"b@x.org", "c@x.org"}) m.Recipients().AddAddress(a, "");
       },
       true,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok"),
                          Expect("RCPT TO:<c@x.org>", "421 4.3.2 shutting down")},
       "EServerError: 421 4.3.2 shutting down", {}},
      {"421 after the data", ToB, false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok"),
                          Expect("DATA", "354 go"), Data("421 4.4.2 timeout exceeded"), Close()},
       "EServerError: 421 4.4.2 timeout exceeded", {}},
      {"entries without an address are never sent as RCPT TO:<>",
       [](mail::TmsMessage& m) {
         // Empty, space-only and tab-only addresses are skipped, so only b and d reach RCPT. The
         // name "Nobody" on the first entry does not make it an address.
         m.Recipients().AddAddress("", "Nobody");
         m.Recipients().AddAddress("b@x.org", "");
         m.CC().AddAddress("  ", "");
         m.BCC().AddAddress("\t", "");
         m.BCC().AddAddress("d@x.org", "");
       },
       false,
       Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok"),
                          Expect("RCPT TO:<d@x.org>", "250 ok")} +
           kDataAndQuit,
       "ok", {}},
      {"only blank addresses: nothing to send to, then QUIT",
       [](mail::TmsMessage& m) {
         // When every entry is blank, the client refuses the send after the greeting, as if there
         // were no recipients at all.
         m.Recipients().AddAddress(" ", "");
         m.BCC().AddAddress("  ", "");
       },
       false, Greeting() + Steps{Expect("QUIT", "221 bye")},
       "EMessageError: At least one Recipient, CC or BCC must be entered", {}},
  };
}

// Fixture for tests that need a single client and message, set up with a sender, subject and body.
class SmtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Winsock().Load();
    smtp.SetTimeOut(2);
    message.Sender().SetAddress("a@x.org");
    message.SetSubject("Test");
    message.Body().Add("Hello");
    // Each test on this fixture only adds recipients or changes the body of this message before it
    // sends.
    smtp.MailMessage = &message;
  }
  TmsSMTP smtp;
  SpoolMessage message;
};

// Every case builds its own client and message, so no handler, recipient or connection state leaks
// into the next case.
TEST_F(SmtpTest, DialogueTranscripts) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    TmsSMTP s;
    s.SetTimeOut(2);
    SpoolMessage m;
    m.Sender().SetAddress("a@x.org");
    m.SetSubject("Test");
    m.Body().Add("Hello");
    // fill runs after the common setup, so a case can replace the sender, as the no-sender case
    // does.
    c.fill(m);
    s.MailMessage = &m;
    s.Server = server.address();
    std::vector<Rejection> rejections;
    std::vector<std::string> errors;
    // Collects every error the client reports through OnError. The case later checks that there
    // are none.
    s.OnError = [&](TagSocket*, std::string& text) { errors.push_back(text); };
    // Without a handler, a refused recipient ends the send with the server's reply as the error,
    // as "second of three recipients refused, no handler" shows.
    if (c.proceed_handler) {
      s.OnAddressRejected = [&](TagSocket*, const std::string& a, const std::string& r, bool& proceed) {
        rejections.push_back({a, r});
        proceed = true;
      };
    }
    EXPECT_EQ(Outcome([&] { s.Send(); }), c.outcome);
    EXPECT_EQ(rejections, c.rejections);
    // Every one of these ends with a server reply or a message fault: the
    // end of the session must not add a network error of its own.
    EXPECT_EQ(errors, std::vector<std::string>{});
    // The client has closed its socket: the server saw it hang up.
    EXPECT_FALSE(s.Connected());
    // WaitDone reports whether the whole script was used and the client closed its connection.
    EXPECT_TRUE(server.WaitDone()) << "script not finished or connection left open";
    EXPECT_EQ(server.failures(), "");
  }
}

// ------------------------------------------------------------ extensions

// What EHLO announces changes the dialogue: TLS and a login before the
// transaction, a size limit, pipelined envelopes. proceed says whether a
// handler for refused recipients is set and what it answers.
enum class Handler { None, Refuses, Proceeds };

// One transcript for a client set up beyond the defaults: security, credentials, and the
// extensions the server announces.
struct ExtensionCase {
  const char* name;
  // Receives the client as well, so a case can set Security, UserName and Password.
  std::function<void(TmsSMTP&, mail::TmsMessage&)> setup;  // on top of sender a@x.org, one body line
  Handler handler;
  std::vector<ScriptStep> script;
  std::string outcome;
  std::vector<Rejection> rejections;
  // Compared with Extensions() only when not empty, so an empty list means the extensions are not
  // checked.
  std::vector<std::string> extensions;  // Extensions() after the session, when given
};

// Three To recipients, b, c and d, which is also the order of the pipelined group's RCPT lines.
void ToBCD(TmsSMTP&, mail::TmsMessage& m) {
  for (auto a : {"b@x.org", "c@x.org", "d@x.org"}) m.Recipients().AddAddress(a, "");
}
// ToB in the signature that setup takes.
void ToB2(TmsSMTP&, mail::TmsMessage& m) { ToB(m); }
// Asks for STARTTLS with credentials. In every case that uses it, the session ends before any AUTH
// line, whether STARTTLS is missing or refused.
void StartTlsAsAnn(TmsSMTP& smtp, mail::TmsMessage& m) {
  ToB(m);
  smtp.Security = secStartTLS;
  smtp.UserName = "ann";
  smtp.Password = "secret";
}
// Credentials without STARTTLS, so the login goes over the plain connection, before MAIL FROM.
void PlainAsAnn(TmsSMTP& smtp, mail::TmsMessage& m) {
  ToB(m);
  smtp.UserName = "ann";
  smtp.Password = "secret";
}

// The greeting plus the given EHLO reply. In a multi-line reply, the lines after the first
// announce the extensions.
Steps Ehlo(const std::string& reply) { return {Send("220 ready"), Expect("EHLO *", reply)}; }
const Steps kEnvelopeToB = {Expect("MAIL FROM:<a@x.org>", "250 ok"), Expect("RCPT TO:<b@x.org>", "250 ok")};
// The pipelined group for b, c and d. All five commands arrive before the server sends any reply.
const std::vector<std::string> kGroupToBCD = {"MAIL FROM:<a@x.org>", "RCPT TO:<b@x.org>", "RCPT TO:<c@x.org>",
                                              "RCPT TO:<d@x.org>", "DATA"};
// Reported as a socket error, and no login is tried.
const std::string kNoStartTls = "ESocketError: The server does not offer STARTTLS, so the connection cannot be secured";
// Raised when AUTH offers neither PLAIN nor LOGIN, and also when the server knows only HELO and so
// offers no AUTH at all.
const std::string kNoLogin = "ESocketError: The server offers no login this program knows (AUTH PLAIN or LOGIN)";

std::vector<ExtensionCase> ExtensionCases() {
  return {
      {"capabilities across a multi-line EHLO reply", ToB2, Handler::None,
       Ehlo("250-mx.x.org greets you\r\n250-SIZE 10240000\r\n250-AUTH=LOGIN\r\n250-dsn\r\n250 8BITMIME  ") +
           kEnvelopeToB + kDataAndQuit,
       "ok", {}, {"SIZE 10240000", "AUTH=LOGIN", "dsn", "8BITMIME"}},
      {"a one-line EHLO reply announces nothing", ToB2, Handler::None,
       Ehlo("250 mx.x.org") + kEnvelopeToB + kDataAndQuit, "ok", {}, {}},
      {"pipelined group: MAIL, every RCPT and DATA before any reply", ToBCD, Handler::None,
       Ehlo("250-mx\r\n250 PIPELINING") +
           Steps{Group(kGroupToBCD, {"250 ok", "250 ok", "250 ok", "250 ok", "354 go"}), Data("250 queued"),
                 Expect("QUIT", "221 bye")},
       "ok", {}, {"PIPELINING"}},
      {"refused recipient in a pipelined group, the handler proceeds", ToBCD, Handler::Proceeds,
       Ehlo("250-mx\r\n250 pipelining") +
           Steps{Group(kGroupToBCD, {"250 ok", "250 ok", "550 no such user", "250 ok", "354 go"}),
                 Data("250 queued"), Expect("QUIT", "221 bye")},
       "ok", {{"c@x.org", "550 no such user"}}, {}},
      // The server has taken DATA and waits for the message: whatever ended
      // it would deliver it to b and d. The client hangs up instead (nothing
      // may follow in the script, not even QUIT, which would be message text).
      {"refused recipient in a pipelined group, the handler refuses, DATA taken: dropped before the end of data",
       ToBCD, Handler::Refuses,
       Ehlo("250-mx\r\n250 PIPELINING") +
           Steps{Group(kGroupToBCD, {"250 ok", "250 ok", "550 no such user", "250 ok", "354 go"})},
       "EServerError: 550 no such user", {{"c@x.org", "550 no such user"}}, {}},
      {"refused recipient in a pipelined group, no handler, DATA taken: dropped before the end of data", ToBCD,
       Handler::None,
       Ehlo("250-mx\r\n250 PIPELINING") +
           Steps{Group(kGroupToBCD, {"250 ok", "553 not here", "250 ok", "250 ok", "354 go"})},
       "EServerError: 553 not here", {}, {}},
      {"refused recipient in a pipelined group, DATA refused too: QUIT", ToBCD, Handler::Refuses,
       Ehlo("250-mx\r\n250 PIPELINING") +
           Steps{Group(kGroupToBCD, {"250 ok", "250 ok", "550 no such user", "250 ok", "554 no data"}),
                 Expect("QUIT", "221 bye")},
       "EServerError: 550 no such user", {{"c@x.org", "550 no such user"}}, {}},
      {"sender refused in a pipelined group: its reply, no recipient reported", ToBCD, Handler::Proceeds,
       Ehlo("250-mx\r\n250 PIPELINING") +
           Steps{Group(kGroupToBCD, {"553 who?", "503 sender first", "503 sender first", "503 sender first",
                                     "503 no valid recipients"}),
                 Expect("QUIT", "221 bye")},
       "EServerError: 553 who?", {}, {}},
      {"a message larger than the announced SIZE: nothing of it is sent", ToB2, Handler::None,
       Ehlo("250-mx\r\n250 SIZE 20") + Steps{Expect("QUIT", "221 bye")},
       "ESocketError: The message is larger than the server accepts (24 bytes; the limit is 20)", {}, {}},
      {"SIZE 0 sets no limit", ToB2, Handler::None, Ehlo("250-mx\r\n250 SIZE 0") + kEnvelopeToB + kDataAndQuit,
       "ok", {}, {}},
      {"a message within the announced SIZE", ToB2, Handler::None,
       Ehlo("250-mx\r\n250 SIZE 24") + kEnvelopeToB + kDataAndQuit, "ok", {}, {}},
      {"STARTTLS asked but not offered: no login, no password", StartTlsAsAnn, Handler::None,
       Ehlo("250-mx\r\n250 AUTH PLAIN LOGIN") + Steps{Expect("QUIT", "221 bye")}, kNoStartTls, {}, {}},
      {"STARTTLS refused: no fall back to plain text", StartTlsAsAnn, Handler::None,
       Ehlo("250-mx\r\n250-STARTTLS\r\n250 AUTH PLAIN") +
           Steps{Expect("STARTTLS", "454 4.7.0 TLS not available"), Expect("QUIT", "221 bye")},
       "EServerError: 454 4.7.0 TLS not available", {}, {}},
      {"STARTTLS asked of a server that knows only HELO", StartTlsAsAnn, Handler::None,
       Ehlo("502 not implemented") + Steps{Expect("HELO *", "250 hello"), Expect("QUIT", "221 bye")}, kNoStartTls,
       {}, {}},
      {"login with AUTH PLAIN, preferred when both are offered", PlainAsAnn, Handler::None,
       Ehlo("250-mx\r\n250 AUTH LOGIN PLAIN") + Steps{Expect("AUTH PLAIN AGFubgBzZWNyZXQ=", "235 2.7.0 ok")} +
           kEnvelopeToB + kDataAndQuit,
       "ok", {}, {}},
      {"login with AUTH LOGIN when only it is offered", PlainAsAnn, Handler::None,
       Ehlo("250-mx\r\n250 AUTH=LOGIN") +
           Steps{Expect("AUTH LOGIN", "334 VXNlcm5hbWU6"), Expect("YW5u", "334 UGFzc3dvcmQ6"),
                 Expect("c2VjcmV0", "235 2.7.0 ok")} +
           kEnvelopeToB + kDataAndQuit,
       "ok", {}, {}},
      {"login refused: the server's words", PlainAsAnn, Handler::None,
       Ehlo("250-mx\r\n250 AUTH PLAIN") +
           Steps{Expect("AUTH PLAIN *", "535 5.7.8 Authentication credentials invalid"), Expect("QUIT", "221 bye")},
       "EServerError: 535 5.7.8 Authentication credentials invalid", {}, {}},
      {"user name refused in AUTH LOGIN", PlainAsAnn, Handler::None,
       Ehlo("250-mx\r\n250 AUTH LOGIN") +
           Steps{Expect("AUTH LOGIN", "334 VXNlcm5hbWU6"), Expect("YW5u", "535 no such user"), Expect("QUIT", "221 bye")},
       "EServerError: 535 no such user", {}, {}},
      {"no login this client knows", PlainAsAnn, Handler::None,
       Ehlo("250-mx\r\n250 AUTH CRAM-MD5 XOAUTH2") + Steps{Expect("QUIT", "221 bye")}, kNoLogin, {}, {}},
      {"a user name for a server that knows only HELO", PlainAsAnn, Handler::None,
       Ehlo("500 what?") + Steps{Expect("HELO *", "250 hello"), Expect("QUIT", "221 bye")}, kNoLogin, {}, {}},
  };
}

// The same loop as the plain transcripts, except that setup reaches the client and the handler has
// three settings.
TEST(SmtpExtensions, DialogueTranscripts) {
  platform::Winsock().Load();
  for (const auto& c : ExtensionCases()) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    TmsSMTP s;
    s.SetTimeOut(2);
    SpoolMessage m;
    m.Sender().SetAddress("a@x.org");
    m.SetSubject("Test");
    m.Body().Add("Hello");
    // setup runs before MailMessage and Server are assigned, so it may set any client property.
    c.setup(s, m);
    s.MailMessage = &m;
    s.Server = server.address();
    std::vector<Rejection> rejections;
    // Refuses and Proceeds both record the call, but only Proceeds sets proceed to true.
    if (c.handler != Handler::None) {
      s.OnAddressRejected = [&](TagSocket*, const std::string& a, const std::string& r, bool& proceed) {
        rejections.push_back({a, r});
        proceed = c.handler == Handler::Proceeds;
      };
    }
    EXPECT_EQ(Outcome([&] { s.Send(); }), c.outcome);
    EXPECT_EQ(rejections, c.rejections);
    // Example: the reply running from "250-mx.x.org greets you" to "250 8BITMIME  " yields four
    // entries. The first line is the server's name rather than an extension, the trailing spaces
    // are dropped, and "dsn" keeps its case.
    if (!c.extensions.empty()) { EXPECT_EQ(s.Extensions(), c.extensions); }
    // Whatever the outcome, the client must have closed its socket.
    EXPECT_FALSE(s.Connected());
    // The script lists every line the server may get: a line more (a login,
    // a QUIT inside the data) fails it.
    EXPECT_TRUE(server.WaitDone()) << "script not finished or connection left open";
    EXPECT_EQ(server.failures(), "");
  }
}

// One successful send, with every event the client raises logged in order.
TEST_F(SmtpTest, EventsOfOneSendInOrder) {
  ScriptedServer server(Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                                             Expect("RCPT TO:<b@x.org>", "250 ok")} +
                        kDataAndQuit);
  ToB(message);
  smtp.Server = server.address();
  EventLog log;
  // The log's own handlers supply OnOpen, OnClosing and OnClosed. The four handlers set below
  // supply the rest.
  log.Attach(smtp);
  smtp.OnPrepare = [&](TagSocket*) { log.Add("OnPrepare"); };
  smtp.OnSending = [&](TagSocket*) { log.Add("OnSending"); };
  smtp.OnMailSent = [&](TagSocket*) { log.Add("OnMailSent"); };
  // Logs only the percentage. The expected list shows 100 once the data is out, then 0 before
  // OnMailSent.
  smtp.OnProgress = [&](TagSocket*, int perc, int) { log.Add("OnProgress:" + std::to_string(perc)); };
  smtp.Send();
  EXPECT_EQ(log.events, (std::vector<std::string>{"OnOpen", "OnPrepare", "OnSending", "OnProgress:100",
                                                  "OnProgress:0", "OnMailSent", "OnClosing", "OnClosed"}));
}

TEST_F(SmtpTest, DataIsDotStuffedAndHasOnlyCrLfLineEnds) {
  ScriptedServer server(Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                                             Expect("RCPT TO:<b@x.org>", "250 ok")} +
                        kDataAndQuit);
  ToB(message);
  message.Body().Clear();
  // The first three lines start with a dot and must each get one more. "plain" and the line with a
  // dot after a space stay as they are.
  for (auto line : {".", ".hidden", "..two", "plain", " .not at start"}) message.Body().Add(line);
  smtp.Server = server.address();
  smtp.Send();
  ASSERT_TRUE(server.WaitDone());
  ASSERT_EQ(server.data().size(), 1u);
  const std::string data = server.data()[0];
  // The CR LF in front of the first ".." is the end of the empty line after the Subject header, so
  // this finds the body as a whole.
  EXPECT_NE(data.find("\r\n..\r\n..hidden\r\n...two\r\nplain\r\n .not at start\r\n"), std::string::npos) << data;
  // The 19 characters are the 16 of " .not at start\r\n" and the 3 of ".\r\n", so the last body
  // line is followed directly by the terminator.
  EXPECT_EQ(data.substr(data.size() - 19), " .not at start\r\n.\r\n");
  // Scans the whole block: every LF must follow a CR, and every CR must be followed by an LF.
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\n') { ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "bare LF at " << i; }
    if (data[i] == '\r') { ASSERT_TRUE(i + 1 < data.size() && data[i + 1] == '\n') << "bare CR at " << i; }
  }
}

// A message whose spool is exactly the text given.
class RawMessage : public mail::TmsMessage {
 public:
  // Holds the spool text as given. EncodeToStream writes it unchanged, so the client's line-end
  // and dot rules alone shape the wire form.
  explicit RawMessage(std::string text) : text_(std::move(text)) {}
  void EncodeToStream(platform::TStream& stream) override {
    stream.SetSize(0);
    stream.SetPosition(0);
    stream.WriteString(text_);
  }

 private:
  std::string text_;
};

// Each case pairs a spool text with the exact data block the server must record.
TEST(SmtpData, EndOfDataAddsALineEndOnlyWhereTheTextLacksOne) {
  struct Case {
    std::string spool, wire;
  };
  // "" gives only the terminator. A final line without a line end, or ending in a lone LF or CR,
  // gets CR LF before the dot. "a\r\n." has its last line stuffed to ".." and then ended. The long
  // cases sit where the spool test below ends the first chunk, after 2047 bytes: 2046 x's plus CR
  // LF put the LF in the next chunk, and 2047 x's fill the chunk with no line end.
  for (const Case& c : {Case{"", ".\r\n"}, Case{"a", "a\r\n.\r\n"}, Case{"a\r\n", "a\r\n.\r\n"},
                        Case{"a\n", "a\r\n.\r\n"}, Case{"a\r", "a\r\n.\r\n"},
                        Case{"a\r\n\r\n", "a\r\n\r\n.\r\n"}, Case{"a\r\n.", "a\r\n..\r\n.\r\n"},
                        Case{std::string(2046, 'x') + "\r\n", std::string(2046, 'x') + "\r\n.\r\n"},
                        Case{std::string(2047, 'x'), std::string(2047, 'x') + "\r\n.\r\n"}}) {
    // The trace names a case by the first 16 characters of its spool.
    SCOPED_TRACE(c.spool.substr(0, 16));
    platform::Winsock().Load();
    ScriptedServer server(Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                             Expect("RCPT TO:<b@x.org>", "250 ok")} +
                          kDataAndQuit);
    RawMessage m(c.spool);
    m.Sender().SetAddress("a@x.org");
    ToB(m);
    TmsSMTP smtp;
    smtp.SetTimeOut(2);
    smtp.Server = server.address();
    smtp.MailMessage = &m;
    EXPECT_EQ(Outcome([&] { smtp.Send(); }), "ok");
    ASSERT_TRUE(server.WaitDone());
    EXPECT_EQ(server.failures(), "");
    EXPECT_EQ(server.data(), std::vector<std::string>{c.wire});
  }
}

TEST_F(SmtpTest, GreetingNamesTheHostFullyOrByTheConnectionsAddress) {
  // This host may or may not have a fully qualified name; either way the
  // name is one a strict server takes, never the bare host name.
  ScriptedServer server({Send("220 ready"), Expect("EHLO *", "250 hello"), Expect("QUIT", "221 bye")});
  smtp.Server = server.address();
  smtp.Connect();
  smtp.Disconnect();
  ASSERT_TRUE(server.WaitDone());
  // The first line the server received must be the EHLO.
  ASSERT_FALSE(server.received().empty());
  const std::string helo = server.received()[0];
  ASSERT_EQ(helo.rfind("EHLO ", 0), 0u) << helo;
  const std::string name = helo.substr(5);
  // The only bracketed literal accepted is the loopback address. Any other name must pass
  // IsFullyQualifiedName.
  EXPECT_TRUE(name == "[127.0.0.1]" || IsFullyQualifiedName(name)) << name;
}

// A spool written by hand: line ends of every kind, and a line start split
// across two chunks.
class RawSpoolSmtp : public TmsSMTP {
 public:
  // Exposes SendStream, which writes a spool onto an open connection without the envelope around
  // it.
  void SendRaw(platform::TStream& s) { SendStream(s); }
  // Takes the chunk by value, lets TransformChunk change it in place, and returns the result.
  // first marks the first chunk of a stream. Later calls on the same object continue from the line
  // state the previous chunk left.
  std::string Transform(std::string chunk, bool first) {
    TransformChunk(chunk, first);
    return chunk;
  }
};

// Compares TransformChunk with a byte-by-byte model over random chunks.
TEST(SmtpData, TransformAgreesWithTheByteRulesAtEveryOffset) {
  // Lines are copied a word at a time; line ends of every kind and dots at
  // every position must still come out as the byte rules say: a lone CR or
  // LF becomes CR LF, a dot that starts a line is doubled, also across the
  // chunks of one stream.
  std::mt19937 rng(7);
  // Indices 0 to 6 are letters, and 7 to 9 are the dot, CR and LF.
  const std::string alphabet = "abcdefg.\r\n";
  for (int round = 0; round < 2000; ++round) {
    RawSpoolSmtp smtp;
    std::string expected, got;
    // The model's state, carried across the three chunks just as the client must carry its own.
    bool line_start = true, after_cr = false;
    for (int part = 0; part < 3; ++part) {
      // Each chunk has up to 39 characters, and empty chunks are included.
      std::string chunk(rng() % 40, ' ');
      // About a third of the characters are drawn from dot, CR and LF, so line ends and
      // line-initial dots are frequent.
      for (auto& c : chunk) c = rng() % 3 == 0 ? alphabet[7 + rng() % 3] : alphabet[rng() % 7];
      for (char c : chunk) {
        // An LF right after a CR completes a pair that was already written as CR LF, and a lone LF
        // becomes CR LF. Example: "a\r\nb" stays as it is, and "a\n.b" becomes "a\r\n..b".
        if (c == '\n') {
          if (!after_cr) expected += "\r\n";
          after_cr = false;
          line_start = true;
        } else if (c == '\r') {
          expected += "\r\n";
          after_cr = line_start = true;
        } else {
          // Only a dot at a line start is doubled, that is, the first character after a CR or LF,
          // or of the whole stream.
          if (line_start && c == '.') expected += '.';
          expected += c;
          after_cr = line_start = false;
        }
      }
      // The same client handles all three chunks, and first is set only for the first chunk.
      got += smtp.Transform(chunk, part == 0);
    }
    // The message names the failing round, and the fixed seed makes that round repeat.
    ASSERT_EQ(got, expected) << round;
  }
}

// Sends a hand-written spool straight onto a connection, with no greeting or envelope.
TEST(SmtpData, LoneLineEndsAndDotsAcrossChunkBoundaries) {
  platform::Winsock().Load();
  // The first connection only measures progress; what this server does with the bytes is not
  // checked.
  ScriptedServer server({Deaf()});
  RawSpoolSmtp smtp;
  smtp.SetTimeOut(2);
  smtp.Server = server.address();
  // ConnectToServer follows Open, and no greeting is read, so SendRaw writes onto the bare socket.
  smtp.Open();
  smtp.ConnectToServer();
  // After the 2046 x's come a lone CR, a line starting with a dot, a lone CR, a lone LF, a CR LF,
  // and a last line that starts with a dot and has no line end.
  std::string spool = std::string(2046, 'x') + "\r" + ".a\rb\nc\r\n.d";  // the CR ends chunk one
  platform::TMemoryStream s;
  s.WriteString(spool);
  int last_transferred = -1;
  // Keeps the last nonzero transferred count that the progress handler sees.
  smtp.OnProgress = [&](TagSocket*, int, int t) {
    if (t) last_transferred = t;
  };
  smtp.SendRaw(s);
  // The spool is 2046 + 11 = 2057 bytes. The wire form is longer by one byte for each lone CR or
  // LF and for each doubled dot.
  EXPECT_EQ(last_transferred, static_cast<int>(spool.size()));  // the spool's bytes, not the wire's
  smtp.Close();
  // The wire form is checked through a server that records data.
  ScriptedServer recorder({Data("250 ok")});
  RawSpoolSmtp again;
  again.SetTimeOut(2);
  again.Server = recorder.address();
  again.Open();
  again.ConnectToServer();
  again.SendRaw(s);
  // The spool's last line ".d" has no line end, so an empty line ends it before the terminating
  // dot line.
  again.SendLine("");
  again.SendLine(".");
  // ReadReply returns the reply's code.
  EXPECT_EQ(again.ReadReply(), 250);
  again.Close();
  ASSERT_TRUE(recorder.WaitDone());
  // The dot after the CR that ends the first chunk is doubled, so the line state must cross the
  // chunk boundary.
  EXPECT_EQ(recorder.data().at(0), std::string(2046, 'x') + "\r\n..a\r\nb\r\nc\r\n..d\r\n.\r\n");
}

// Counts the entries in dir whose names start with "ms". A directory that cannot be opened counts
// as 0.
int CountSpools(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("ms", 0) == 0) ++n;
    closedir(d);
  }
  return n;
}

// Points TMPDIR at an empty temporary directory, where the client's spool files are expected and
// can be counted.
TEST_F(SmtpTest, SpoolIsDeletedWhetherTheSendWorkedOrNot) {
  testsupport::TempDir tmp;
  // The old value is kept so it can be restored at the end. A null old records that the variable
  // was unset.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  ToB(message);
  // Runs once with the end of data accepted and once with it refused.
  for (const char* data_reply : {"250 queued", "552 too big"}) {
    ScriptedServer server(Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"),
                                                               Expect("RCPT TO:<b@x.org>", "250 ok"),
                                                               Expect("DATA", "354 go"), Data(data_reply),
                                                               Expect("QUIT", "221 bye")});
    smtp.Server = server.address();
    int during = -1;
    // Counted while the send is under way, when exactly one spool must exist.
    smtp.OnSending = [&](TagSocket*) { during = CountSpools(tmp.path()); };
    Outcome([&] { smtp.Send(); });
    EXPECT_EQ(during, 1);
    // No spool may remain afterwards, whichever reply the end of data got.
    EXPECT_EQ(CountSpools(tmp.path()), 0);
  }
  // Restores TMPDIR, or removes it if it was unset before.
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}

// Without MailMessage the send fails before connecting, and without Server, Connect fails.
TEST_F(SmtpTest, MissingMessageOrServer) {
  smtp.MailMessage = nullptr;
  std::string error;
  smtp.OnError = [&](TagSocket*, std::string& m) { error = m; };
  EXPECT_EQ(Outcome([&] { smtp.SendMessage(); }), "ESocketError: MailMessage property must be assigned");
  // OnError receives the same text that the exception carries.
  EXPECT_EQ(error, "MailMessage property must be assigned");
  EXPECT_EQ(Outcome([&] { smtp.Connect(); }), "ESocketError: Server property is required");
}

TEST_F(SmtpTest, TimeOutDuringSendEndsWithoutQuit) {
  // The server takes MAIL FROM and then answers nothing.
  ScriptedServer server(Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", "250 ok"), Silence()});
  ToB(message);
  // A timeout below the fixture's 2, so the silent server ends the send sooner.
  smtp.SetTimeOut(1);
  smtp.Server = server.address();
  EXPECT_EQ(Outcome([&] { smtp.Send(); }), "ETimedOutError: Operation timed out");
  EXPECT_FALSE(smtp.Connected());
  ASSERT_TRUE(server.WaitDone());
  // The last line the server got is the RCPT sent into the silence, and no QUIT follows a timeout.
  EXPECT_EQ(server.received().back(), "RCPT TO:<b@x.org>");
}

TEST_F(SmtpTest, RefusedConnectionIsTheErrorSendReports) {
  // A scripted server is created only for its port and destroyed at once, so nothing listens on
  // that port when the client connects.
  const uint16_t port = [] {
    ScriptedServer gone({});
    return gone.port();
  }();  // listened a moment ago, nobody there now
  ToB(message);
  // A long timeout, so that the refusal ends the connect rather than the timer.
  smtp.SetTimeOut(30);
  smtp.Server = "127.0.0.1:" + std::to_string(port);
  // The text carries the socket error number 10061 in brackets before the words.
  EXPECT_EQ(Outcome([&] { smtp.Send(); }), "ESocketError: [10061] Connection refused");
  EXPECT_FALSE(smtp.Connected());
}

TEST_F(SmtpTest, ServerHangingUpMidDialogueIsReportedAsSuch) {
  // The empty reply means the server reads MAIL FROM, answers nothing and then closes.
  ScriptedServer server(Greeting() + Steps{Expect("MAIL FROM:<a@x.org>", ""), Close()});
  ToB(message);
  smtp.Server = server.address();
  // The hang-up is reported as a reset connection, 10054, rather than as a server reply.
  EXPECT_EQ(Outcome([&] { smtp.Send(); }), "ESocketError: [10054] Connection reset by peer");
  EXPECT_FALSE(smtp.Connected());
}

}  // namespace
