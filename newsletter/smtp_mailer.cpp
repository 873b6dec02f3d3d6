// The program's mailer: the window's one message and SMTP client, kept for
// the window's whole life.
#include "mail/message.h"
#include "newsletter/mailer.h"
#include "transport/smtp.h"

namespace newsletter {

namespace {

class SmtpMailer : public Mailer {
 public:
  SmtpMailer() {
    message_.SetContentType("text/plain");
    message_.SetReturnReceipt(false);
    smtp_.DefaultPort = 25;
    smtp_.SetWinsockLoaded(true);
    smtp_.SetTimeOut(120);
    smtp_.MailMessage = &message_;
    smtp_.OnOpen = [this](transport::TagSocket*) {
      if (OnOpen) OnOpen();
    };
    smtp_.OnSending = [this](transport::TagSocket*) {
      if (OnSending) OnSending();
    };
    smtp_.OnAddressRejected = [this](transport::TagSocket*, const std::string& address, const std::string& reply,
                                     bool& proceed) {
      if (OnAddressRejected) OnAddressRejected(address, reply, proceed);
    };
    smtp_.OnError = [this](transport::TagSocket*, std::string& msg) {
      if (OnError) OnError(msg);
    };
    smtp_.OnClosed = [this](transport::TagSocket*) {
      if (OnClosed) OnClosed();
    };
    smtp_.OnCancel = [this](transport::TagSocket*) {
      if (OnCancel) OnCancel();
    };
    smtp_.OnProgress = [this](transport::TagSocket*, int perc, int) {
      // The closing (0, 0) of a transfer is no step back.
      if (perc > 0 && OnProgress) OnProgress(perc, 100);
    };
  }
  ~SmtpMailer() override { smtp_.MailMessage = nullptr; }

  void SetSender(const std::string& name, const std::string& address) override {
    message_.Sender().SetName(name);
    message_.Sender().SetAddress(address);
  }
  void SetServer(const std::string& server) override { smtp_.Server = server; }
  void SetTimeOut(int seconds) override { smtp_.SetTimeOut(seconds); }
  void SetAttachments(const std::vector<std::string>& paths) override {
    message_.Attachments().Clear();
    for (const auto& p : paths) message_.Attachments().AddFile(p);
  }
  void SetBody(const std::vector<std::string>& lines) override {
    platform::TStringList body;
    for (const auto& l : lines) body.Add(l);
    message_.SetBody(body);
  }
  void SetSubject(const std::string& subject) override { message_.SetSubject(subject); }
  void SetEnvelope(const Envelope& envelope) override {
    message_.BCC().Clear();
    message_.Recipients().Clear();
    message_.Recipients().AddAddress(envelope.to, "");
    for (const auto& b : envelope.bcc) message_.BCC().AddAddress(b, "");
  }
  void Connect() override { smtp_.Connect(); }
  void Send() override { smtp_.Send(); }
  void Disconnect() override { smtp_.Disconnect(); }
  void Cancel() override { smtp_.Cancel(); }

 private:
  mail::TmsMessage message_;
  transport::TmsSMTP smtp_;
};

}  // namespace

std::shared_ptr<Mailer> MakeSmtpMailer() { return std::make_shared<SmtpMailer>(); }

}  // namespace newsletter
