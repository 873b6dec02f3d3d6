// TmsSMTP: delivers one mail::TmsMessage per transaction.
//
//   transport::TmsSMTP smtp;
//   smtp.SetWinsockLoaded(true);
//   smtp.Server = "mail.example.org";       // or "host:2525"
//   smtp.MailMessage = &message;            // not owned; clear it before the message dies
//   smtp.Send();                            // Connect, SendMessage, Disconnect
//
// The message is encoded into a temporary spool file, then sent as
// HELO, MAIL FROM, RCPT TO (Recipients, CC, BCC in that order; entries
// without an address are left out), DATA, the spool, ".". Lines of the spool
// that begin with "." go out with the dot doubled, and lone CRs or LFs as
// CR LF, so the server stores exactly what the encoder wrote. A refused
// recipient fires OnAddressRejected; the transaction goes on only when the
// handler sets proceed.
//
// HELO names the host by its fully qualified name, or by the address literal
// of the connection's local end when it has none (see greeting_name.h).
//
// Any failure after the connection was made ends the session there: QUIT
// when the server can still take it (not after a 421, which says it is
// closing), then the socket is closed, and the first failure is what is
// raised and what OnError showed. Once the server has accepted a message on
// the connection, the closing QUIT can no longer fail the send: a server
// that hangs up or refuses it first does not undo the delivery.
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
  // Sends MailMessage over the open connection and leaves it open; a failure
  // ends the session first.
  void SendMessage();
  // Connect, SendMessage, Disconnect; a failure is raised after the
  // connection was ended.
  void Send();

 protected:
  void Login() override;
  void Logout() override;
  void TransformChunk(std::string& chunk, bool first) override;

 private:
  // Reads a reply; a 421 raises at once, whatever the step expected.
  int Reply();
  // Sends the command; true when the reply has the wanted class.
  bool Command(const std::string& text, int reply_class);
  void Greet();
  void Transaction();
  std::string GreetingName();
  // After a failure: QUIT where the server can still take it, without
  // reporting what that meets, then close.
  void EndSession() noexcept;
  void QuietQuit() noexcept;

  bool at_line_start_ = true;
  bool after_cr_ = false;
  bool delivered_ = false;       // the server accepted a message on this connection
  bool server_closing_ = false;  // the server said 421: it closes, QUIT is pointless
};

}  // namespace transport
