// The two mail connections of a polling cycle, as the window drives them:
// the request mailbox (the POP3 client POP1) and the reply sender (the SMTP
// client SMTP1 with its message Message1). The window wires their events to
// its log; the program uses the transport clients behind them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transport/smtp_session.h"
#include "watcher/subscription.h"

namespace watcher {

class TRequestMailbox {
 public:
  virtual ~TRequestMailbox() = default;

  virtual void SetServer(const std::string& server) = 0;  // host, or host ":" port
  virtual std::string Server() const = 0;
  virtual void SetTimeOut(int seconds) = 0;
  virtual void SetUserName(const std::string& user) = 0;
  virtual void SetPassword(const std::string& password) = 0;
  // How the connection is protected, and the fingerprints trusted for it.
  virtual void SetSecurity(transport::TSecurity security, const std::vector<std::string>& trusted) = 0;

  // Logs in and keeps the connection, reads every waiting message's header
  // lines, and answers their Subject and From values and header lines in
  // mailbox order.
  virtual std::vector<TRequestMail> ReadRequests() = 0;
  // The whole text of a message read by ReadRequests (index in its order),
  // over the same connection.
  virtual std::string RetrieveMessage(int index) = 0;
  virtual void MarkForDelete(int index) = 0;
  // Deletes the marked messages and logs out (nothing when no mail was read).
  virtual void ApplyMarks() = 0;
  virtual void Disconnect() = 0;
  // Ends the connection after a failed poll: QUIT where the dialogue still
  // allows one, then closed whatever the answer. Never raises, so that the
  // next poll starts afresh.
  virtual void Hangup() = 0;
  virtual bool Connected() const = 0;
  // Ends a waiting operation, which then raises "Operation has been canceled".
  virtual void Cancel() = 0;

  std::function<void()> OnOpen;
  std::function<void()> OnClosing;
  std::function<void(std::string& msg)> OnError;
  std::function<void(int index)> OnDeleting;
};

// The events (TSmtpEvents) are the client's, as the session reports them.
class TReplySender : public transport::TSmtpEvents {
 public:
  virtual ~TReplySender() = default;

  virtual void SetServer(const std::string& server) = 0;
  virtual std::string Server() const = 0;
  virtual void SetSecurity(transport::TSecurity security, const std::vector<std::string>& trusted) = 0;
  // The login; none when user is empty.
  virtual void SetLogin(const std::string& user, const std::string& password) = 0;

  // Body from the reply's file, one recipient, the list owner as sender, over
  // a connection of its own. Whatever happens the connection is closed, and
  // the next reply reaches its own requester only.
  virtual void Send(const TReply& reply) = 0;
};

// The program's clients over the transport library.
std::unique_ptr<TRequestMailbox> MakePopMailbox();
std::unique_ptr<TReplySender> MakeSmtpReplySender();

}  // namespace watcher
