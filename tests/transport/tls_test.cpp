// Both clients over TLS against real servers on loopback: aiosmtpd with
// STARTTLS required and a login, aiosmtpd with TLS from the first byte,
// Dovecot with TLS required (STLS and POP3S); and against servers that
// misbehave in the handshake. One table: logins, certificates the client
// must refuse or may trust by fingerprint, and every way the handshake can
// end without hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

#include "outcome.h"
#include "platform/winsock.h"
#include "pump_hook.h"
#include "support/mail_servers.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"
#include "transport/remote_pop.h"
#include "transport/smtp.h"
#include "transport/smtp_session.h"

using namespace transport;
using testsupport::CertKind;
using testsupport::SmtpSinkOptions;
using transport_test::Outcome;

namespace {

// Which kind of server a row starts; the switch in EachSessionEndsAsItShould maps each value to an
// SmtpSink, a Pop3Mailbox or a ScriptedServer.
enum class Peer {
  SmtpStartTls,       // aiosmtpd: STARTTLS required, then a login
  SmtpTls,            // aiosmtpd: TLS from the first byte, then a login
  SmtpPlainWithAuth,  // aiosmtpd: no TLS at all, but a login offered in the clear
  SmtpPlain,          // aiosmtpd: no TLS, no login
  Pop3Stls,           // Dovecot, TLS required, on its POP3 port (STLS)
  Pop3s,              // Dovecot, TLS required, on its POP3S port
  Pop3Plain,          // Dovecot without TLS
  Silent,             // takes the connection and says nothing
  HangsUp,            // takes the connection, reads a little, hangs up
};

// One row of the table. An empty served or trusted name means no certificate. delivered is checked
// against the SMTP sink or the POP3 count, and logins only when an SmtpSink was started.
struct TlsCase {
  const char* name;
  Peer peer;
  const char* served;    // the certificate the server shows (see Certificates())
  TSecurity security;    // the client's choice
  bool port_of_tls;      // Dovecot: connect to its POP3S port
  const char* password;  // the client's ("secret" is right)
  bool ca_file;          // the client trusts the test CA
  const char* trusted;   // a certificate whose fingerprint the client trusts
  int cancel_after_ms;   // Cancel from the message pump after this long (0: never)
  // How the session ends; "{fp}" stands for the served certificate's
  // fingerprint. Every case ends within the time limit and a little.
  std::string outcome;
  // SMTP: messages delivered and login attempts that reached the server;
  // POP3: messages the client read.
  size_t delivered;
  // Each entry is what the sink recorded for one login: mechanism, user and password. It is empty
  // when no login reached the server.
  std::vector<std::string> logins;
};

// Prefix of every certificate refusal. Rows append the reason and the fingerprint, and the test
// uses the prefix to tell refusals apart and check the refused certificate.
const std::string kUntrusted = "ESocketError: The server's certificate is not trusted";

// Each row runs against a server started just for it. The only things rows share are the
// certificates issued once per suite.
std::vector<TlsCase> Cases() {
  return {
      {"STARTTLS and the right password", Peer::SmtpStartTls, "good", secStartTLS, false, "secret", true, "", 0,
       "ok", 1, {"PLAIN tester secret"}},
      {"STARTTLS and a wrong password: the server's words", Peer::SmtpStartTls, "good", secStartTLS, false,
       "wrong", true, "", 0, "EServerError: 535 5.7.8 Authentication credentials invalid", 0,
       {"PLAIN tester wrong"}},
      {"TLS from the first byte and the right password", Peer::SmtpTls, "good", secTLS, false, "secret", true, "",
       0, "ok", 1, {"PLAIN tester secret"}},
      {"STARTTLS asked but not offered: no password leaves the machine", Peer::SmtpPlainWithAuth, "", secStartTLS,
       false, "secret", true, "", 0,
       "ESocketError: The server does not offer STARTTLS, so the connection cannot be secured", 0, {}},
      {"self-signed certificate: refused, with its fingerprint", Peer::SmtpStartTls, "self-a", secStartTLS, false,
       "secret", true, "", 0, kUntrusted + " (self-signed certificate). Fingerprint SHA-256 {fp}", 0, {}},
      {"the same certificate trusted by its fingerprint: works", Peer::SmtpStartTls, "self-a", secStartTLS, false,
       "secret", true, "self-a", 0, "ok", 1, {"PLAIN tester secret"}},
      {"another certificate on the same server: refused again", Peer::SmtpStartTls, "self-b", secStartTLS, false,
       "secret", true, "self-a", 0, kUntrusted + " (self-signed certificate). Fingerprint SHA-256 {fp}", 0, {}},
      {"a CA the system does not know", Peer::SmtpTls, "good", secTLS, false, "secret", false, "", 0,
       kUntrusted + " (unable to get local issuer certificate). Fingerprint SHA-256 {fp}", 0, {}},
      {"certificate for another host name", Peer::SmtpTls, "other-name", secTLS, false, "secret", true, "", 0,
       kUntrusted + " (it is not issued for localhost). Fingerprint SHA-256 {fp}", 0, {}},
      {"expired certificate", Peer::SmtpStartTls, "expired", secStartTLS, false, "secret", true, "", 0,
       kUntrusted + " (certificate has expired). Fingerprint SHA-256 {fp}", 0, {}},
      {"plain server on a TLS port: a clear error at once", Peer::SmtpPlain, "", secTLS, false, "secret", true, "",
       0, "ESocketError: The secure connection to the server failed (wrong version number)", 0, {}},
      {"TLS server on a plain port: the time limit, no hang", Peer::SmtpTls, "good", secNone, false, "", true, "",
       0, "ETimedOutError: Operation timed out", 0, {}},
      {"handshake that stalls: the time limit", Peer::Silent, "", secTLS, false, "secret", true, "", 0,
       "ETimedOutError: Operation timed out", 0, {}},
      {"Cancel during the handshake", Peer::Silent, "", secTLS, false, "secret", true, "", 300,
       "ECanceledError: Operation has been canceled", 0, {}},
      {"server hangs up in the middle of the handshake", Peer::HangsUp, "", secTLS, false, "secret", true, "", 0,
       "ESocketError: The server closed the connection while the secure connection was being set up", 0, {}},
      {"POP3 with STLS and the right password", Peer::Pop3Stls, "good", secStartTLS, false, "secret", true, "", 0,
       "ok", 1, {}},
      {"POP3S and the right password", Peer::Pop3s, "good", secTLS, true, "secret", true, "", 0, "ok", 1, {}},
      {"POP3S and a wrong password: the server's words", Peer::Pop3s, "good", secTLS, true, "wrong", true, "", 0,
       "EServerError: -ERR [AUTH] Authentication failed.", 0, {}},
      {"POP3S with a self-signed certificate", Peer::Pop3s, "self-a", secTLS, true, "secret", true, "", 0,
       kUntrusted + " (self-signed certificate). Fingerprint SHA-256 {fp}", 0, {}},
      {"POP3 STLS asked but not offered", Peer::Pop3Plain, "", secStartTLS, false, "secret", true, "", 0,
       "ESocketError: The server does not offer STLS, so the connection cannot be secured", 0, {}},
  };
}

// Holds the certificates issued once per suite and shared by every test in it. Tests look them up
// by the names the table uses.
class TlsTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Winsock is loaded before any client or server socket is made.
    platform::Winsock().Load();
    certs_ = new testsupport::TestCertificates;
    issued_ = new std::map<std::string, testsupport::TestCertificates::Issued>;
    // self-a and self-b are issued separately as self-signed certificates. The table expects that
    // trusting self-a by fingerprint does not make self-b trusted.
    for (const auto& [name, kind] : std::map<std::string, CertKind>{{"good", CertKind::Good},
                                                                    {"self-a", CertKind::SelfSigned},
                                                                    {"self-b", CertKind::SelfSigned},
                                                                    {"other-name", CertKind::OtherName},
                                                                    {"expired", CertKind::Expired}})
      (*issued_)[name] = certs_->Make(name, kind);
  }
  // Frees the map first, then the certificate issuer.
  static void TearDownTestSuite() {
    delete issued_;
    delete certs_;
  }
  static testsupport::TestCertificates* certs_;
  static std::map<std::string, testsupport::TestCertificates::Issued>* issued_;
};

// The static members stay null until SetUpTestSuite sets them.
testsupport::TestCertificates* TlsTable::certs_ = nullptr;
std::map<std::string, testsupport::TestCertificates::Issued>* TlsTable::issued_ = nullptr;

// Replaces only the first occurrence of what. A text without it comes back unchanged: for example,
// "ok" stays "ok" when what is "{fp}".
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Applies a row's client settings through the base class both clients share. The two-second
// time-out matches kTimeOut in the test. The CA file is set only when the row asks for it; without
// it the test CA is unknown and the chain check fails.
void SetUpClient(TmsMailBase& client, const TlsCase& c, const std::string& ca_file, const std::string& trusted_fp) {
  client.SetTimeOut(2);
  client.Security = c.security;
  if (c.ca_file) client.CAFile = ca_file;
  // The first entry never matches. A pass by fingerprint therefore shows that the client searches
  // the whole list, not just its first entry.
  if (!trusted_fp.empty()) client.TrustedCertificates = {"some:other:entry", trusted_fp};
}

// For every row: starts the server the row names, points an SMTP or POP3 client at it and runs one
// session. It then checks the outcome text, the time taken, what the server saw, the error event
// and the certificate the client kept.
TEST_F(TlsTable, EachSessionEndsAsItShould) {
  constexpr int kTimeOut = 2;
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A row with an empty served name gets a default Issued with empty certificate, key and
    // fingerprint. at() throws if a row names a certificate that SetUpTestSuite did not issue.
    const testsupport::TestCertificates::Issued served =
        *c.served ? issued_->at(c.served) : testsupport::TestCertificates::Issued{};
    const std::string trusted_fp = *c.trusted ? issued_->at(c.trusted).fingerprint : "";

    // Only one of these three is set in a given row. They are declared before the clients, so the
    // server outlives the client's session and the checks that follow.
    std::unique_ptr<testsupport::SmtpSink> sink;
    std::unique_ptr<testsupport::Pop3Mailbox> box;
    std::unique_ptr<testsupport::ScriptedServer> scripted;
    uint16_t port = 0;
    switch (c.peer) {
      case Peer::SmtpStartTls:
      case Peer::SmtpTls:
      case Peer::SmtpPlainWithAuth:
      case Peer::SmtpPlain: {
        SmtpSinkOptions options;
        // SmtpStartTls maps to StartTls and SmtpTls to Implicit; both plain peers map to None. For
        // the plain peers served is empty, so cert and key are empty too.
        options.tls = c.peer == Peer::SmtpStartTls ? SmtpSinkOptions::Tls::StartTls
                      : c.peer == Peer::SmtpTls    ? SmtpSinkOptions::Tls::Implicit
                                                   : SmtpSinkOptions::Tls::None;
        options.cert = served.cert;
        options.key = served.key;
        // Every SMTP peer except SmtpPlain offers a login, SmtpPlainWithAuth even in the clear. So
        // the empty logins in the STARTTLS-not-offered row show that no password was sent although
        // one was asked for.
        if (c.peer != Peer::SmtpPlain) {
          options.user = "tester";
          options.password = "secret";
        }
        sink = std::make_unique<testsupport::SmtpSink>(options);
        port = sink->port();
        break;
      }
      case Peer::Pop3Stls:
      case Peer::Pop3s:
      case Peer::Pop3Plain:
        box = std::make_unique<testsupport::Pop3Mailbox>(
            testsupport::Pop3Options{c.peer == Peer::Pop3Plain ? "" : served.cert,
                                     c.peer == Peer::Pop3Plain ? "" : served.key});
        // The mailbox holds one message, so a successful read gives an Info.Count() of 1, the
        // delivered value of the POP3 success rows.
        box->AddMessage("Subject: one\r\nFrom: a@example.org\r\n\r\nbody\r\n");
        // port_of_tls is true only for the Pop3s rows, which use the POP3S port where TLS starts
        // with the first byte.
        port = c.port_of_tls ? box->tls_port() : box->port();
        break;
      case Peer::Silent:
        scripted = std::make_unique<testsupport::ScriptedServer>(
            std::vector<testsupport::ScriptStep>{testsupport::script::Silence()});
        port = scripted->port();
        break;
      case Peer::HangsUp:
        scripted = std::make_unique<testsupport::ScriptedServer>(std::vector<testsupport::ScriptStep>{
            testsupport::script::Pause(200), testsupport::script::Close()});
        port = scripted->port();
        break;
    }
    // A host name, so the name check and SNI are what a user's server gets.
    const std::string server = "localhost:" + std::to_string(port);

    const bool pop3 = c.peer == Peer::Pop3Stls || c.peer == Peer::Pop3s || c.peer == Peer::Pop3Plain;
    TmsSMTP smtp;
    TmsRemotePOP pop;
    // Both clients are built in every row, but only the one chosen here gets the common settings
    // and is run. The login fields are set on both below.
    TmsMailBase& client = pop3 ? static_cast<TmsMailBase&>(pop) : smtp;
    SetUpClient(client, c, certs_->ca_file(), trusted_fp);
    client.Server = server;
    mail::TmsMessage message;
    message.Sender().SetAddress("list@example.org");
    message.Recipients().AddAddress("ann@example.org", "");
    message.SetSubject("Over TLS");
    message.Body().Add("Hello");
    // smtp keeps only a pointer, and the message lives on the stack until the end of the
    // iteration.
    smtp.MailMessage = &message;
    smtp.UserName = "tester";
    smtp.Password = c.password;
    pop.UserName = "tester";
    pop.Password = c.password;
    std::string refused_fp;
    std::vector<std::string> errors;
    // Collects each text the error event shows, to compare with the outcome once the call is over.
    client.OnError = [&](TagSocket*, std::string& text) { errors.push_back(text); };

    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<transport_test::PumpHook> hook;
    // Cancel rows install a pump hook. Once cancel_after_ms has passed, it cancels the client;
    // Canceled() stops later pumps from calling Cancel again.
    if (c.cancel_after_ms) {
      hook = std::make_unique<transport_test::PumpHook>([&] {
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(c.cancel_after_ms) &&
            !client.Canceled())
          client.Cancel();
      });
    }
    // Outcome gives the text the table compares with: "ok", or the failure's class and message.
    const std::string outcome = Outcome([&] {
      try {
        if (pop3) {
          pop.UpdateInfo();
        } else {
          smtp.Send();
        }
      } catch (const ECertificateError& e) {
        refused_fp = e.Fingerprint();
        throw;
      }
    });
    // The hook is removed before the elapsed time is taken, so it cannot act during the checks.
    hook.reset();
    const auto elapsed = std::chrono::steady_clock::now() - started;

    // In refusal rows "{fp}" becomes the served certificate's fingerprint. Rows without "{fp}" are
    // compared as written.
    EXPECT_EQ(outcome, Replace(c.outcome, "{fp}", served.fingerprint));
    // A timed-out row ends soon after the client's two-second limit; two more seconds of slack
    // catch a session that hangs.
    EXPECT_LT(elapsed, std::chrono::seconds(kTimeOut + 2)) << "the session did not end in time";
    if (pop3) {
      pop.Disconnect();
      EXPECT_EQ(static_cast<size_t>(pop.Info.Count()), c.delivered);
    } else if (sink) {
      // Waits up to five seconds when a delivery is expected, but only 300 ms to confirm that none
      // arrives.
      EXPECT_EQ(sink->WaitForDeliveries(c.delivered, c.delivered ? 5000 : 300).size(), c.delivered);
      EXPECT_EQ(sink->Logins(), c.logins);
    }
    // Every row, whether it succeeds or fails, must leave the client disconnected.
    EXPECT_FALSE(client.Connected());
    // For a refusal the client still exposes the certificate it refused, with the same
    // fingerprint, a subject containing a CN and an expiry date.
    if (outcome.rfind(kUntrusted, 0) == 0) {
      // The refusal carries the certificate, and the client still shows it.
      EXPECT_EQ(refused_fp, served.fingerprint);
      EXPECT_EQ(client.PeerCertificate().Fingerprint, served.fingerprint);
      EXPECT_NE(client.PeerCertificate().Subject.find("CN="), std::string::npos);
      EXPECT_FALSE(client.PeerCertificate().ValidUntil.empty());
    } else if (outcome == "ok" && client.Security != secNone) {
      EXPECT_EQ(client.PeerCertificate().Fingerprint, served.fingerprint);
    }
    // What the user was shown is what the failure says.
    if (outcome != "ok" && outcome.rfind("EServerError", 0) != 0) {
      ASSERT_FALSE(errors.empty());
      EXPECT_NE(outcome.find(errors.front()), std::string::npos) << errors.front();
    }
  }
}

// Connects once over TLS from the first byte, then checks the certificate fields the client still
// holds after Disconnect, written as subject and issuer strings.
TEST_F(TlsTable, TheCertificateIsDescribedAsTheCommandLineSeesIt) {
  const auto& good = issued_->at("good");
  // No login: the user and password are empty.
  testsupport::SmtpSink sink({SmtpSinkOptions::Tls::Implicit, good.cert, good.key, "", ""});
  TmsSMTP smtp;
  smtp.SetTimeOut(5);
  smtp.Security = secTLS;
  smtp.CAFile = certs_->ca_file();
  smtp.Server = "localhost:" + std::to_string(sink.port());
  smtp.Connect();
  EXPECT_TRUE(smtp.Secure());
  smtp.Disconnect();
  const TPeerCertificate& cert = smtp.PeerCertificate();
  EXPECT_EQ(cert.Subject, "CN=localhost");
  EXPECT_EQ(cert.Issuer, "CN=Penwright Test CA,O=Penwright Tests");
  EXPECT_EQ(cert.Fingerprint, good.fingerprint);
  // Valid from now for two days.
  ASSERT_EQ(cert.ValidFrom.size(), 23u) << cert.ValidFrom;
  EXPECT_LT(cert.ValidFrom, cert.ValidUntil);
}

// The session the program uses: a refusal still leaves the certificate readable, and once its
// fingerprint is trusted the same session sends on the next call.
TEST_F(TlsTable, TheProgramsSessionCarriesSecurityAndLogin) {
  const auto& self = issued_->at("self-a");
  testsupport::SmtpSink sink({SmtpSinkOptions::Tls::StartTls, self.cert, self.key, "tester", "secret"});
  TSmtpEvents events;
  TSmtpSession session(events);
  session.SetServer("localhost:" + std::to_string(sink.port()));
  session.SetTimeOut(5);
  session.SetSecurity(secStartTLS);
  session.SetLogin("tester", "secret");
  session.Message().Sender().SetAddress("list@example.org");
  session.Message().Recipients().AddAddress("ann@example.org", "");
  session.Message().SetSubject("Welcome");
  // Refused first, with the certificate to show; then trusted and sent.
  EXPECT_EQ(Outcome([&] { session.Send(); }),
            kUntrusted + " (self-signed certificate). Fingerprint SHA-256 " + self.fingerprint);
  // The refused certificate can be read back, so it can be shown to the user before they trust it.
  EXPECT_EQ(session.PeerCertificate().Fingerprint, self.fingerprint);
  session.SetTrustedCertificates({self.fingerprint});
  EXPECT_EQ(Outcome([&] { session.Send(); }), "ok");
  EXPECT_EQ(sink.WaitForDeliveries(1).size(), 1u);
  EXPECT_EQ(sink.Logins(), std::vector<std::string>{"PLAIN tester secret"});
}

// Checks the normal form of fingerprints. Typed forms are 32 bytes of hex in any letter case, with
// colons or spaces, and a leading space is accepted. Each gives the upper-case colon form. An
// input shorter or longer by one byte, with non-hex characters, or empty gives an empty string.
TEST(Fingerprints, AreComparedWhateverTheSpelling) {
  const std::string fp = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
  struct Case {
    std::string typed;
    std::string normal;
  };
  for (const Case& c : {Case{fp, fp}, Case{"abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789", fp},
                        Case{" ab cd ef 01 23 45 67 89 ab cd ef 01 23 45 67 89 ab cd ef 01 23 45 67 89 ab cd ef 01 23 45 67 89", fp},
                        Case{fp.substr(3), ""}, Case{fp + ":00", ""}, Case{"XY" + fp.substr(2), ""}, Case{"", ""}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(NormalizeFingerprint(c.typed), c.normal);
    // The typed entry comes after a junk entry in the trust list. It must count as trusted exactly
    // when it normalizes to a non-empty fingerprint.
    EXPECT_EQ(IsTrustedFingerprint(fp, {"junk", c.typed}), !c.normal.empty());
  }
}

}  // namespace
