// The program's mail connections: the transport library's POP3 client
// (POP1) for the request mailbox, an SMTP session (SMTP1 with its one
// reusable message, Message1) for the replies.
#include "mail/headers.h"
#include "platform/streams.h"
#include "transport/remote_pop.h"
#include "transport/smtp_session.h"
#include "watcher/mail_clients.h"
#include "watcher/reply_message.h"

namespace watcher {

namespace {

// Each POP client socket event is forwarded to the matching TRequestMailbox callback, without its
// socket argument. Events whose callback is unset are dropped.
class TPopMailbox : public TRequestMailbox {
 public:
  TPopMailbox() {
    // Used when the server setting names no port of its own.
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
  void SetSecurity(transport::TSecurity security, const std::vector<std::string>& trusted) override {
    pop_.Security = security;
    pop_.TrustedCertificates = trusted;
  }

  // Connects, then keeps the session open, so that later RetrieveMessage, MarkForDelete and
  // ApplyMarks calls use the same message numbering. Position j in the returned vector is
  // pop_.Info item j, and it is the index those later calls expect. Each entry carries Subject and
  // From values plus the full header list.
  std::vector<TRequestMail> ReadRequests() override {
    pop_.Connect();
    pop_.KeepConnection = true;
    pop_.UpdateInfo();
    std::vector<TRequestMail> mails;
    for (int j = 0; j < pop_.Info.Count(); ++j) {
      const mail::TmsHeaders& headers = pop_.Info.Items(j).Headers;
      mails.push_back({mail::GetHeaderValue(headers, "Subject"), mail::GetHeaderValue(headers, "From"), headers});
    }
    return mails;
  }
  // The whole message is read into a memory stream and returned as one string.
  std::string RetrieveMessage(int index) override {
    platform::TMemoryStream text;
    pop_.RetrieveMessage(index, text);
    return text.DataString();
  }
  void MarkForDelete(int index) override { pop_.MarkForDelete(index); }
  void ApplyMarks() override { pop_.ApplyMarks(); }
  void Disconnect() override { pop_.Disconnect(); }
  // QUIT goes first, so that a server which accepts it applies the marks. A failed QUIT must still
  // not leave the socket open.
  void Hangup() override {
    try {
      pop_.Disconnect();
    } catch (const std::exception&) {
      // The QUIT was refused, timed out or cancelled: close without it.
    }
    // Reached after a refused QUIT as well, so the connection is always closed. Exceptions not
    // derived from std::exception skip this line and propagate.
    pop_.Close();
  }
  bool Connected() const override { return pop_.Connected(); }
  void Cancel() override { pop_.Cancel(); }

 private:
  transport::TmsRemotePOP pop_;
};

// Replies go through a single SMTP session and its one message object. The same message is
// refilled for every reply rather than built anew.
class TSmtpReplySender : public TReplySender {
 public:
  TSmtpReplySender() : session_(*this) {}

  void SetServer(const std::string& server) override { session_.SetServer(server); }
  std::string Server() const override { return session_.Server(); }
  void SetSecurity(transport::TSecurity security, const std::vector<std::string>& trusted) override {
    session_.SetSecurity(security);
    session_.SetTrustedCertificates(trusted);
  }
  void SetLogin(const std::string& user, const std::string& password) override { session_.SetLogin(user, password); }

  // Recipients are cleared, the message is filled from reply, then it is sent. Any failure from
  // PrepareReply or Send propagates to the caller, which treats it as a reply that could not go.
  void Send(const TReply& reply) override {
    // Whatever became of the last reply, this one goes to its own requester.
    session_.Message().Recipients().Clear();
    PrepareReply(session_.Message(), reply);
    session_.Send();
  }

 private:
  transport::TSmtpSession session_;
};

}  // namespace

// Each call builds a new client, owned by the caller and seen only through its interface.
std::unique_ptr<TRequestMailbox> MakePopMailbox() { return std::make_unique<TPopMailbox>(); }
std::unique_ptr<TReplySender> MakeSmtpReplySender() { return std::make_unique<TSmtpReplySender>(); }

}  // namespace watcher
