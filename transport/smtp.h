// TmsSMTP: delivers one mail::TmsMessage per transaction.
//
//   transport::TmsSMTP smtp;
//   smtp.SetWinsockLoaded(true);
//   smtp.Server = "mail.example.org";       // or "host:2525"
//   smtp.MailMessage = &message;            // not owned; clear it before the message dies
//   smtp.Send();                            // Connect, SendMessage, Disconnect
//
// The message is encoded into a temporary spool file, then sent as
// HELO, MAIL FROM, RCPT TO (Recipients, CC, BCC in that order), DATA, the
// spool, ".". Lines of the spool that begin with "." go out with the dot
// doubled, and lone CRs or LFs as CR LF, so the server stores exactly what
// the encoder wrote. A refused recipient fires OnAddressRejected; the
// transaction goes on only when the handler sets proceed.
#pragma once

#include "mail/message.h"
#include "transport/events.h"
#include "transport/mail_base.h"

namespace transport {

class TmsSMTP : public TmsMailBase {
 public:
  TmsSMTP();

  TNotifyEvent OnPrepare, OnSending, OnMailSent;
  TmsAddressRejectedEvent OnAddressRejected;
  mail::TmsMessage* MailMessage = nullptr;

  void Open() override;
  // Sends MailMessage over the open connection and leaves it open.
  void SendMessage();
  // Connect, SendMessage, and Disconnect whatever happened; a failure is
  // raised again after the connection was ended.
  void Send();

 protected:
  void Login() override;
  void Logout() override;
  void TransformChunk(std::string& chunk, bool first) override;

 private:
  // Sends the command; true when the reply has the wanted class.
  bool Command(const std::string& text, int reply_class);
  bool at_line_start_ = true;
  bool after_cr_ = false;
};

}  // namespace transport
