// The options dialog's security choices, the Test of each server, and
// trusting a certificate a Test refused.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "settings/registry.h"
#include "settings/server_access.h"
#include "settings/ui/options_form.h"

namespace settings {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

bool AskToTrust(TOptionsForm& form, const std::string& server, const std::string& text) {
  return QMessageBox::question(&form, "Trust Certificate",
                               Q("Trust this certificate for " + server + "?\n\n" + text +
                                 "\n\nOnly this certificate will be accepted from this server without the "
                                 "system's own check."),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

// An unknown stored text shows as None, which is how the programs read it.
void TOptionsForm::ShowSecurity(QComboBox& box, const std::string& stored) {
  box.setCurrentText(SecurityText(SecurityFromText(stored)));
  if (&box == Pop3Security) Pop3SecurityChange();
}

void TOptionsForm::Pop3SecurityChange() {
  Pop3PlainNote->setVisible(SecurityFromText(S(Pop3Security->currentText())) == transport::secNone);
}

void TOptionsForm::Pop3TestClick() { RunTest(TProtocol::Pop3); }
void TOptionsForm::SmtpTestClick() { RunTest(TProtocol::Smtp); }

void TOptionsForm::RunTest(TProtocol protocol) {
  // What the fields say now, typed or not yet saved, with the certificates
  // the store trusts for that server.
  TServerAccess access;
  if (protocol == TProtocol::Pop3) {
    access = {S(Edit1->text()), SecurityFromText(S(Pop3Security->currentText())), S(Edit2->text()),
              S(Edit3->text()), {}};
  } else {
    access = {S(Edit6->text()), SecurityFromText(S(SmtpSecurity->currentText())), S(SmtpUsername->text()),
              S(SmtpPassword->text()), {}};
  }
  {
    TRegistry reg;
    reg.OpenKey(kOptionsKey, true);
    access.trusted = TrustedFor(Read(reg, options::kTrustedCertificates),
                                ServerIdentity(protocol, access.server, access.security));
  }
  TrustButton->setVisible(false);
  TestStatus->setText(Q("Testing " + access.server + "..."));
  // The wait pumps the message loop: no second Test may start inside it.
  Pop3Test->setEnabled(false);
  SmtpTest->setEnabled(false);
  const TServerCheck check = CheckServer(protocol, access, test_timeout);
  Pop3Test->setEnabled(true);
  SmtpTest->setEnabled(true);
  TestStatus->setText(Q(check.text));
  TestStatus->setToolTip(Q(check.text));  // a fingerprint may not fit the line
  if (check.untrusted && !check.certificate.Empty()) {
    refused_protocol_ = protocol;
    refused_access_ = access;
    refused_check_ = check;
    TrustButton->setVisible(true);
  }
}

void TOptionsForm::TrustButtonClick() {
  const std::string identity =
      ServerIdentity(refused_protocol_, refused_access_.server, refused_access_.security);
  const std::string text = DescribeCertificate(refused_check_.certificate);
  const bool yes = ConfirmTrust ? ConfirmTrust(*this, identity, text) : AskToTrust(*this, identity, text);
  if (!yes) return;
  TRegistry reg;
  TrustCertificate(reg, refused_protocol_, refused_access_.server, refused_access_.security,
                   refused_check_.certificate.Fingerprint);
  TrustButton->setVisible(false);
  TestStatus->setText(Q("The certificate is trusted for " + identity + ". Test again to log in."));
}

}  // namespace settings
