// TmsSMTP: delivers one mail::TmsMessage per transaction.
//
//   transport::TmsSMTP smtp;
//   smtp.SetWinsockLoaded(true);
//   smtp.Server = "mail.example.org";       // or "host:2525"
//   smtp.MailMessage = &message;            // not owned; clear it before the message dies
//   smtp.Send();                            // Connect, SendMessage, Disconnect
//
// The session opens with EHLO; a server that refuses it gets HELO, as
// servers that know only HELO always did. Extensions() holds what EHLO
// announced. With Security secStartTLS the client asks for STARTTLS (a
// server that does not offer it, or refuses it, ends the session: there is
// no fall back to plain text) and says EHLO again over TLS; with secTLS the
// connection is TLS from the first byte. With a UserName it then logs in
// with AUTH PLAIN, or AUTH LOGIN when the server offers only that; nothing
// of the login is sent before the handshake when TLS was chosen.
//
// The message is encoded into a temporary spool file, then sent as
// MAIL FROM, RCPT TO (Recipients, CC, BCC in that order; entries
// without an address are left out), DATA, the spool, ".". A message larger
// than the SIZE the server announced fails before any of it is sent. When
// the server announces PIPELINING, MAIL FROM, the RCPT TOs and DATA go out
// as one group and the replies are read in order. Lines of the spool
// that begin with "." go out with the dot doubled, and lone CRs or LFs as
// CR LF, so the server stores exactly what the encoder wrote. A refused
// recipient fires OnAddressRejected; the transaction goes on only when the
// handler sets proceed (or, with PartialDelivery, without the refused one). When it does not and the server has already taken
// DATA of a pipelined group, the connection is dropped before the end of
// data, so the server discards the message and nobody gets it.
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

#include <string>
#include <vector>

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
  // The login; none when UserName is empty.
  std::string UserName;
  std::string Password;

  // The service extensions of the last EHLO reply, one line each as the
  // server wrote it without the code ("SIZE 10240000", "AUTH PLAIN LOGIN");
  // empty after a HELO.
  const std::vector<std::string>& Extensions() const { return extensions_; }
  // Whether an extension keyword was announced (any case).
  bool HasExtension(const std::string& keyword) const;

  void Open() override;
  // Sends MailMessage over the open connection and leaves it open; a failure
  // ends the session first.
  void SendMessage();
  // Connect, SendMessage, Disconnect; a failure is raised after the
  // connection was ended.
  void Send();
  // Sends MailMessage as the next transaction of a session that stays open
  // for more: connects when there is no connection. When the connection has
  // carried a message already and the server has since hung up or spoken
  // unasked, or it ends the session or refuses the new transaction before
  // its MAIL FROM is accepted, the message goes once more over a new
  // connection; a message the server may have taken is never sent twice.
  // A failure ends the session first.
  void SendNext();
  // While on, the first transaction keeps the encoded text after the
  // message's top-level header block, and the following ones write only
  // that header block anew (To, CC, Subject, a fresh Date and Message-ID)
  // before the kept text: a newsletter going out group after group is
  // encoded once. Turn it on only while the body, the attachments and the
  // encoding stay as they are; turning it off drops the kept text.
  void SetReuseBody(bool on);

  // Off: one refused recipient ends the transaction unless OnAddressRejected
  // lets it go on. On: a refused recipient is left out and the message goes
  // to the others (OnAddressRejected is still told; its answer does not
  // count). A 452 ("too many recipients") ends the list of recipients: those
  // after it are not asked in this transaction, and over a pipelined group
  // no further window of them is sent. When the server takes none, the
  // transaction is given up with RSET and no DATA, and the connection stays
  // open for the next. LastTransaction says what became of each recipient.
  bool PartialDelivery = false;

  // The reply to one RCPT TO: code 0 when the recipient was not asked.
  struct TRecipientReply {
    std::string address;
    int code = 0;
    std::string reply;
  };
  // What the last transaction came to, as far as it went.
  struct TTransactionRecord {
    std::vector<TRecipientReply> recipients;  // in the order of the envelope
    // The reply that refused DATA or the message after the recipients were
    // asked (0: none); then nobody got the message.
    int refusal_code = 0;
    std::string refusal;
    // The end of data went out and no reply to it was read: the server may
    // have taken the message, and sending it again may double it.
    bool data_unanswered = false;
    bool delivered = false;  // the server took the message
  };
  const TTransactionRecord& LastTransaction() const { return record_; }

 protected:
  void Login() override;
  void Logout() override;
  void TransformChunk(std::string& chunk, bool first) override;
  TServicePort SecureService(TSecurity security) const override;

 private:
  // Reads a reply; a 421 raises at once, whatever the step expected.
  int Reply();
  // Sends the command; true when the reply has the wanted class.
  bool Command(const std::string& text, int reply_class);
  void Greet();
  // EHLO, or HELO when the server refuses it; fills the extensions.
  void Hello(const std::string& name);
  void Authenticate();
  // The words after the keyword of an announced extension.
  std::vector<std::string> ExtensionWords(const std::string& keyword) const;
  void Transaction();
  // The envelope up to the server's go-ahead for the data; false when, with
  // PartialDelivery, the server took no recipient and the transaction was
  // given up.
  bool Envelope(const std::string& sender, const std::vector<std::string>& recipients);
  bool PipelinedEnvelope(const std::string& sender, const std::vector<std::string>& recipients);
  // Ends a transaction that has no recipient: RSET, so the connection can
  // carry the next one.
  void GiveUpTransaction();
  // Notes the reply to a RCPT TO in the record.
  void NoteRecipient(size_t index, int code);
  int AcceptedCount() const;
  // A refused recipient: true when the handler lets the transaction go on.
  bool ProceedAfterRefusal(const std::string& address);
  std::string GreetingName();
  // After a failure: QUIT where the server can still take it, without
  // reporting what that meets, then close.
  void EndSession() noexcept;
  void QuietQuit() noexcept;

  bool at_line_start_ = true;
  bool after_cr_ = false;
  bool delivered_ = false;       // the server accepted a message on this connection
  bool server_closing_ = false;  // the server said 421: it closes, QUIT is pointless
  // A transaction on a connection that carried a message before, whose
  // MAIL FROM has not been accepted yet: its failure means the server will
  // take no further mail on this connection, not that the message is bad.
  bool reuse_unconfirmed_ = false;
  bool may_resend_ = false;  // the last SendMessage failed while reuse_unconfirmed_
  std::vector<std::string> extensions_;
  bool reuse_body_ = false;
  bool body_kept_ = false;
  const mail::TmsMessage* kept_for_ = nullptr;  // another MailMessage is encoded anew
  std::string kept_body_;  // the encoded text after the top-level headers
  TTransactionRecord record_;
};

}  // namespace transport
