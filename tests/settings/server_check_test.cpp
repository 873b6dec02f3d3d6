#include "settings/server_check.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/schema.h"
#include "support/mail_servers.h"
#include "support/test_certificates.h"
#include "support/test_support.h"

namespace settings {
namespace {

using transport::secNone;
using transport::secStartTLS;
using transport::secTLS;

// The dialog's Test against real servers asking for TLS and a login: each
// outcome in the words the user will read.
TEST(ServerCheck, ReportsSuccessOrTheExactFailure) {
  testsupport::TestCertificates certs;
  const auto cert = certs.Make("company", testsupport::CertKind::Good);
  testsupport::SmtpSink smtp({.tls = testsupport::SmtpSinkOptions::Tls::StartTls, .cert = cert.cert,
                              .key = cert.key, .user = "ann", .password = "letmein"});
  testsupport::Pop3Mailbox pop({.cert = cert.cert, .key = cert.key});
  const std::string pops = "127.0.0.1:" + std::to_string(pop.tls_port());
  const std::string nobody = "127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  const std::vector<std::string> trusted = {cert.fingerprint};

  struct Case {
    const char* name;
    TProtocol protocol;
    TServerAccess access;
    bool ok;
    std::string text;  // the start of the report
  } cases[] = {
      {"smtp login", TProtocol::Smtp, {smtp.address(), secStartTLS, "ann", "letmein", trusted}, true,
       "The SMTP server answered, the connection was secured with STARTTLS, and ann logged in."},
      {"smtp wrong password", TProtocol::Smtp, {smtp.address(), secStartTLS, "ann", "nope", trusted}, false,
       "The test failed: 535"},
      {"smtp untrusted", TProtocol::Smtp, {smtp.address(), secStartTLS, "ann", "letmein", {}}, false,
       "The test failed: The server's certificate is not trusted ("},
      {"pop3s login", TProtocol::Pop3, {pops, secTLS, pop.user(), pop.password(), trusted}, true,
       "The POP3 server answered, the connection was secured with SSL/TLS, and tester logged in."},
      {"pop3s wrong password", TProtocol::Pop3, {pops, secTLS, pop.user(), "nope", trusted}, false,
       "The test failed: -ERR"},
      {"pop3 stls login", TProtocol::Pop3, {pop.address(), secStartTLS, pop.user(), pop.password(), trusted}, true,
       "The POP3 server answered, the connection was secured with STARTTLS, and tester logged in."},
      {"nothing listening", TProtocol::Smtp, {nobody, secNone, "", "", {}}, false, "The test failed: [10061]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TServerCheck check = CheckServer(c.protocol, c.access, 10);
    EXPECT_EQ(check.ok, c.ok);
    EXPECT_EQ(check.text.rfind(c.text, 0), 0u) << check.text;
    EXPECT_EQ(check.untrusted, std::string(c.name) == "smtp untrusted");
    // Every secured attempt saw the server's certificate, the refused one too.
    const std::string seen = c.access.security == secNone ? "" : cert.fingerprint;
    EXPECT_EQ(check.certificate.Fingerprint, seen);
  }
  // Only the right password reached the server, and only over TLS: the
  // untrusted attempt ended before any login.
  EXPECT_EQ(smtp.Logins(), (std::vector<std::string>{"PLAIN ann letmein", "PLAIN ann nope"}));
}

// What the dialog does when the user trusts the certificate a Test showed:
// the fingerprint is stored for that server and the next Test passes.
TEST(ServerCheck, TrustingTheShownCertificateLetsTheNextTestPass) {
  testsupport::SettingsSandbox sandbox;
  testsupport::TestCertificates certs;
  const auto first = certs.Make("first", testsupport::CertKind::SelfSigned);
  testsupport::Pop3Mailbox box({.cert = first.cert, .key = first.key});
  TRegistry reg;
  TEditedOptions o;
  o.pop3_server = "127.0.0.1:" + std::to_string(box.tls_port());
  o.pop3_security = "SSL/TLS";
  o.pop3_username = box.user();
  o.pop3_password = box.password();
  WriteOptions(reg, o);

  TServerCheck check = CheckServer(TProtocol::Pop3, ReadPop3Access(reg), 10);
  ASSERT_TRUE(check.untrusted) << check.text;
  EXPECT_NE(check.text.find("self-signed"), std::string::npos) << check.text;
  EXPECT_NE(check.text.find(first.fingerprint), std::string::npos) << check.text;
  const std::string shown = DescribeCertificate(check.certificate);
  EXPECT_NE(shown.find("Fingerprint SHA-256: " + first.fingerprint), std::string::npos) << shown;
  EXPECT_NE(shown.find("Valid until: "), std::string::npos) << shown;

  TrustCertificate(reg, TProtocol::Pop3, o.pop3_server, secTLS, check.certificate.Fingerprint);
  reg.OpenKey(kOptionsKey, false);
  check = CheckServer(TProtocol::Pop3, ReadPop3Access(reg), 10);
  EXPECT_TRUE(check.ok) << check.text;
}

}  // namespace
}  // namespace settings
