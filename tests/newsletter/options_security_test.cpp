// The options dialog's security and login fields, and the Test of a server
// against real servers that ask for TLS and a login.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "newsletter/window_fixture.h"
#include "settings/registry.h"
#include "settings/ui/options_form.h"
#include "support/mail_servers.h"
#include "support/test_certificates.h"

namespace newsletter_test {
namespace {

const char* const kOptions = "\\Software\\Penwright\\Options";

class OptionsSecurityTest : public WindowTest {
 protected:
  std::unique_ptr<settings::TOptionsForm> NewDialog() {
    auto d = std::make_unique<settings::TOptionsForm>();
    d->Load();
    return d;
  }
  std::string Option(const std::string& name) {
    settings::TRegistry reg;
    reg.OpenKey(kOptions, false);
    return reg.ReadString(name);
  }
};

// A store from before the choices existed, and one with a text nobody
// wrote, show None, warn about the plain password, and a save that touches
// neither keeps the stored text while the other program's change survives.
TEST_F(OptionsSecurityTest, ShowsStoredChoicesAndSavesOnlyWhatChanged) {
  SetOption("SMTP Security", "Plain");
  SetOption("SMTP Username", "ann");
  auto d = NewDialog();
  EXPECT_EQ(d->Pop3Security->currentText(), "None");
  EXPECT_EQ(d->SmtpSecurity->currentText(), "None");
  EXPECT_EQ(d->SmtpUsername->text(), "ann");
  EXPECT_FALSE(d->Pop3PlainNote->isHidden());
  d->Pop3Security->setCurrentText("SSL/TLS");
  EXPECT_TRUE(d->Pop3PlainNote->isHidden());

  SetOption("SMTP Username", "bob");  // the other program saves meanwhile
  d->SmtpPassword->setText("secret");
  d->button2->trigger();
  ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
  EXPECT_EQ(Option("POP3 Security"), "SSL/TLS");
  EXPECT_EQ(Option("SMTP Security"), "Plain");
  EXPECT_EQ(Option("SMTP Username"), "bob");
  EXPECT_EQ(Option("SMTP Password"), "secret");

  auto again = NewDialog();
  EXPECT_EQ(again->Pop3Security->currentText(), "SSL/TLS");
  EXPECT_TRUE(again->Pop3PlainNote->isHidden());
  EXPECT_EQ(again->SmtpUsername->text(), "bob");
}

// Test on a company server with its own certificate: the refusal names the
// fingerprint, the certificate can be looked at and trusted for exactly
// that server, and the next Test logs in. A wrong password is reported with
// the server's own words. Nothing here is saved by the dialog's Save.
TEST_F(OptionsSecurityTest, TestShowsTheFailureAndTrustsTheRefusedCertificate) {
  testsupport::TestCertificates certs;
  const auto cert = certs.Make("company", testsupport::CertKind::SelfSigned);
  testsupport::SmtpSink smtp({.tls = testsupport::SmtpSinkOptions::Tls::StartTls, .cert = cert.cert,
                              .key = cert.key, .user = "ann", .password = "letmein"});
  testsupport::Pop3Mailbox pop({.cert = cert.cert, .key = cert.key});
  auto d = NewDialog();
  std::vector<std::string> asked;
  d->ConfirmTrust = [&](settings::TOptionsForm&, const std::string& server, const std::string& text) {
    asked.push_back(server + "\n" + text);
    return true;
  };
  d->Edit6->setText(QString::fromStdString(smtp.address()));
  d->SmtpSecurity->setCurrentText("STARTTLS");
  d->SmtpUsername->setText("ann");
  d->SmtpPassword->setText("letmein");

  d->SmtpTest->click();
  const std::string refused = d->TestStatus->text().toStdString();
  EXPECT_NE(refused.find("not trusted"), std::string::npos) << refused;
  EXPECT_NE(refused.find(cert.fingerprint), std::string::npos) << refused;
  ASSERT_FALSE(d->TrustButton->isHidden());
  d->TrustButton->click();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rfind(smtp.address() + "\nSubject: ", 0), 0u) << asked[0];
  EXPECT_NE(asked[0].find("Fingerprint SHA-256: " + cert.fingerprint), std::string::npos) << asked[0];
  EXPECT_EQ(Option("Trusted Certificates"), smtp.address() + " " + cert.fingerprint + "\n");
  EXPECT_TRUE(d->TrustButton->isHidden());

  d->SmtpTest->click();
  EXPECT_EQ(d->TestStatus->text(),
            "The SMTP server answered, the connection was secured with STARTTLS, and ann logged in.");
  d->SmtpPassword->setText("wrong");
  d->SmtpTest->click();
  EXPECT_TRUE(d->TestStatus->text().startsWith("The test failed: 535")) << d->TestStatus->text().toStdString();
  EXPECT_TRUE(d->TrustButton->isHidden());

  // The same certificate on the POP3 port is another server: refused until
  // trusted there too.
  d->Edit1->setText(QString::fromStdString("127.0.0.1:" + std::to_string(pop.tls_port())));
  d->Pop3Security->setCurrentText("SSL/TLS");
  d->Edit2->setText(QString::fromStdString(pop.user()));
  d->Edit3->setText(QString::fromStdString(pop.password()));
  d->Pop3Test->click();
  EXPECT_FALSE(d->TrustButton->isHidden()) << d->TestStatus->text().toStdString();
  d->TrustButton->click();
  d->Pop3Test->click();
  EXPECT_EQ(d->TestStatus->text(),
            "The POP3 server answered, the connection was secured with SSL/TLS, and tester logged in.");
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

}  // namespace
}  // namespace newsletter_test
