// The program's mailer: the window's one SMTP session with its message, kept
// for the window's whole life.
#include "newsletter/mailer.h"
#include "platform/string_list.h"

namespace newsletter {

namespace {

class SmtpMailer : public Mailer {
 public:
  SmtpMailer() : session_(*this) { session_.SetTimeOut(120); }

  void SetSender(const std::string& name, const std::string& address) override {
    EndRun();
    session_.Message().Sender().SetName(name);
    session_.Message().Sender().SetAddress(address);
  }
  void SetServer(const std::string& server) override { session_.SetServer(server); }
  void SetTimeOut(int seconds) override { session_.SetTimeOut(seconds); }
  void SetSecurity(const SmtpSecurity& s) override {
    session_.SetSecurity(s.security);
    session_.SetTrustedCertificates(s.trusted);
    session_.SetLogin(s.user, s.password);
  }
  void SetAttachments(const std::vector<std::string>& paths) override {
    EndRun();
    mail::TmsAttList& attachments = session_.Message().Attachments();
    attachments.Clear();
    for (const auto& p : paths) attachments.AddFile(p);
  }
  void SetBody(const std::vector<std::string>& lines) override {
    EndRun();
    platform::TStringList body;
    for (const auto& l : lines) body.Add(l);
    session_.Message().SetBody(body);
  }
  void SetHtmlBody(const std::string& html) override {
    EndRun();
    session_.Message().SetHtmlBody(html);
  }
  void SetSubject(const std::string& subject) override {
    EndRun();
    session_.Message().SetSubject(subject);
  }
  void SetListHeaders(const std::vector<std::string>& lines) override {
    EndRun();
    mail::TmsHeaders& headers = session_.Message().Headers();
    headers.Clear();
    for (const auto& l : lines) headers.Add(l);
  }
  void SetEnvelope(const Envelope& envelope) override {
    mail::TmsMessage& message = session_.Message();
    message.BCC().Clear();
    message.Recipients().Clear();
    message.Recipients().AddAddress(envelope.to, "");
    for (const auto& b : envelope.bcc) message.BCC().AddAddress(b, "");
  }
  void Connect() override { session_.Connect(); }
  void Send() override {
    EndRun();
    session_.Send();
  }
  // The groups of a run differ only in their envelope: the newsletter is
  // encoded for the first and its text reused for the rest, until the run
  // ends, fails or the message is changed.
  void SendNext() override {
    session_.SetReuseBody(true);
    try {
      session_.SendNext();
    } catch (...) {
      EndRun();
      throw;
    }
  }
  void Disconnect() override {
    EndRun();
    session_.Disconnect();
  }
  void Cancel() override { session_.Cancel(); }

 private:
  void EndRun() { session_.SetReuseBody(false); }

  transport::TSmtpSession session_;
};

}  // namespace

std::shared_ptr<Mailer> MakeSmtpMailer() { return std::make_shared<SmtpMailer>(); }

}  // namespace newsletter
