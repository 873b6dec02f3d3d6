// TSmtpSession: the SMTP client as each program holds it. One TmsSMTP with
// one message of its own for the owner's whole life, set up alike in both
// programs (plain text, no return receipt, port 25, sockets ready, unless
// the owner sets a security and a login), its
// events handed on to the owner without the sending component, and the
// session ended on every path: QUIT when the dialogue allows it, and the
// socket closed in any case, so a failed send never leaves a half-open
// session for the next one to stumble into.
//
//   transport::TSmtpEvents events;               // the owner's handlers
//   transport::TSmtpSession session(events);
//   session.SetServer("mail.example.org");       // or "host:2525"
//   session.Message().Recipients().AddAddress("ann@example.org", "");
//   session.Send();                              // failures raise
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mail/message.h"
#include "transport/smtp.h"

namespace transport {

// What a session reports, in the order one Send reports it: OnOpen,
// OnSending, OnAddressRejected for each refused recipient (the message goes
// on only when the handler sets proceed), OnProgress during the data,
// OnMailSent, OnClosed. OnError fires before a network, time-out or cancel
// failure is raised, with the text it will carry (a handler may reword it);
// OnCancel when the session is cancelled.
struct TSmtpEvents {
  std::function<void()> OnOpen;
  std::function<void()> OnSending;
  std::function<void(const std::string& address, const std::string& server_reply, bool& proceed)> OnAddressRejected;
  std::function<void(std::string& msg)> OnError;
  std::function<void()> OnMailSent;
  std::function<void()> OnClosed;
  std::function<void()> OnCancel;
  // The share of the message's data sent so far, as done out of total. The
  // closing (0, 0) of a transfer is no step back and is not reported.
  std::function<void(long long done, long long total)> OnProgress;
};

class TSmtpSession {
 public:
  // events receives everything the client reports; it must outlive the
  // session. Handlers may be set or changed at any time.
  explicit TSmtpSession(TSmtpEvents& events);
  ~TSmtpSession();
  TSmtpSession(const TSmtpSession&) = delete;
  TSmtpSession& operator=(const TSmtpSession&) = delete;

  mail::TmsMessage& Message() { return message_; }

  void SetServer(const std::string& server) { smtp_.Server = server; }
  const std::string& Server() const { return smtp_.Server; }
  void SetTimeOut(int seconds) { smtp_.SetTimeOut(seconds); }
  // How the connection is protected and whom to trust (see mail_base.h),
  // and the login (none when user is empty).
  void SetSecurity(TSecurity security) { smtp_.Security = security; }
  void SetTrustedCertificates(std::vector<std::string> fingerprints) {
    smtp_.TrustedCertificates = std::move(fingerprints);
  }
  void SetCAFile(const std::string& path) { smtp_.CAFile = path; }
  void SetLogin(const std::string& user, const std::string& password) {
    smtp_.UserName = user;
    smtp_.Password = password;
  }
  // The last server's certificate, also after it was refused.
  const TPeerCertificate& PeerCertificate() const { return smtp_.PeerCertificate(); }

  // Opens the connection and greets the server; nothing when connected.
  // A failure ends the session before it is raised.
  void Connect();
  // Connects when needed, sends the message and ends the session, whatever
  // happened. The first failure is the one raised.
  void Send();
  // Sends the message as the next of several over one connection and leaves
  // it open (connecting when needed, and anew when the server has closed it
  // or refuses a further transaction; see TmsSMTP::SendNext). A failure ends
  // the session before it is raised. Disconnect when the last is sent.
  void SendNext();
  // See TmsSMTP::SetReuseBody: on only while the message's body, attachments
  // and encoding stay as they are.
  void SetReuseBody(bool on) { smtp_.SetReuseBody(on); }
  // See TmsSMTP::PartialDelivery: refused recipients are left out and the
  // message goes to the others.
  void SetPartialDelivery(bool on) { smtp_.PartialDelivery = on; }
  // What became of each recipient of the last transaction.
  const TmsSMTP::TTransactionRecord& LastTransaction() const { return smtp_.LastTransaction(); }
  // Ends the session: QUIT, then the socket is closed, also when QUIT is
  // refused (that refusal is then raised). Nothing when not connected.
  void Disconnect();
  // Ends the operation in progress, which then raises its cancel error.
  void Cancel() { smtp_.Cancel(); }

 private:
  // Closes the socket after a failure, raising nothing of its own: the
  // failure in hand is the one to report.
  // Says QUIT where the server still listens, then closes whatever is left.
  void QuitQuietly() noexcept;
  void CloseQuietly() noexcept;

  mail::TmsMessage message_;
  TmsSMTP smtp_;
};

}  // namespace transport
