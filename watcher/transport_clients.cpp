// The program's mail connections: the transport library's POP3 client
// (POP1) for the request mailbox, its SMTP client (SMTP1) with one reusable
// message (Message1) for the replies.
#include "mail/headers.h"
#include "mail/message.h"
#include "transport/remote_pop.h"
#include "transport/smtp.h"
#include "watcher/mail_clients.h"
#include "watcher/reply_message.h"

namespace watcher {

namespace {

class TPopMailbox : public TRequestMailbox {
 public:
  TPopMailbox() {
    pop_.DefaultPort = 110;
    pop_.SetWinsockLoaded(true);
    pop_.OnOpen = [this](transport::TagSocket*) {
      if (OnOpen) OnOpen();
    };
    pop_.OnClosing = [this](transport::TagSocket*) {
      if (OnClosing) OnClosing();
    };
    pop_.OnError = [this](transport::TagSocket*, std::string& msg) {
      if (OnError) OnError(msg);
    };
    pop_.OnDeleting = [this](transport::TagSocket*, int index) {
      if (OnDeleting) OnDeleting(index);
    };
  }

  void SetServer(const std::string& server) override { pop_.Server = server; }
  std::string Server() const override { return pop_.Server; }
  void SetTimeOut(int seconds) override { pop_.SetTimeOut(seconds); }
  void SetUserName(const std::string& user) override { pop_.UserName = user; }
  void SetPassword(const std::string& password) override { pop_.Password = password; }

  std::vector<TRequestMail> ReadRequests() override {
    pop_.Connect();
    pop_.KeepConnection = true;
    pop_.UpdateInfo();
    std::vector<TRequestMail> mails;
    for (int j = 0; j < pop_.Info.Count(); ++j) {
      const mail::TmsHeaders& headers = pop_.Info.Items(j).Headers;
      mails.push_back({mail::GetHeaderValue(headers, "Subject"), mail::GetHeaderValue(headers, "From")});
    }
    return mails;
  }
  void MarkForDelete(int index) override { pop_.MarkForDelete(index); }
  void ApplyMarks() override { pop_.ApplyMarks(); }
  void Disconnect() override { pop_.Disconnect(); }
  void Cancel() override { pop_.Cancel(); }

 private:
  transport::TmsRemotePOP pop_;
};

class TSmtpReplySender : public TReplySender {
 public:
  TSmtpReplySender() {
    message_.SetContentType("text/plain");
    message_.SetReturnReceipt(false);
    smtp_.DefaultPort = 25;
    smtp_.SetWinsockLoaded(true);
    smtp_.MailMessage = &message_;
    smtp_.OnOpen = [this](transport::TagSocket*) {
      if (OnOpen) OnOpen();
    };
    smtp_.OnClosed = [this](transport::TagSocket*) {
      if (OnClosed) OnClosed();
    };
    smtp_.OnError = [this](transport::TagSocket*, std::string& msg) {
      if (OnError) OnError(msg);
    };
    smtp_.OnSending = [this](transport::TagSocket*) {
      if (OnSending) OnSending();
    };
    smtp_.OnMailSent = [this](transport::TagSocket*) {
      if (OnMailSent) OnMailSent();
    };
    smtp_.OnAddressRejected = [this](transport::TagSocket*, const std::string& address, const std::string& reply,
                                     bool& proceed) {
      if (OnAddressRejected) OnAddressRejected(address, reply, proceed);
    };
  }
  ~TSmtpReplySender() override { smtp_.MailMessage = nullptr; }

  void SetServer(const std::string& server) override { smtp_.Server = server; }
  std::string Server() const override { return smtp_.Server; }

  void Send(const TReply& reply) override {
    PrepareReply(message_, reply);
    try {
      smtp_.Connect();
      smtp_.SendMessage();
    } catch (...) {
      // The failure is what the cycle reports; a second one from closing a
      // broken connection would only hide it.
      try {
        smtp_.Disconnect();
      } catch (...) {
      }
      message_.Recipients().Clear();
      throw;
    }
    try {
      smtp_.Disconnect();
    } catch (...) {
      message_.Recipients().Clear();
      throw;
    }
    message_.Recipients().Clear();
  }

 private:
  mail::TmsMessage message_;
  transport::TmsSMTP smtp_;
};

}  // namespace

std::unique_ptr<TRequestMailbox> MakePopMailbox() { return std::make_unique<TPopMailbox>(); }
std::unique_ptr<TReplySender> MakeSmtpReplySender() { return std::make_unique<TSmtpReplySender>(); }

}  // namespace watcher
