// What the send run needs from the window's message and SMTP client: the
// message's content, the client's settings and connection steps, and the
// client's events. The real one wraps a transport::TSmtpSession; tests put a
// recording one in its place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "newsletter/send_run.h"
#include "newsletter/window_settings.h"
#include "transport/smtp_session.h"

namespace newsletter {

// The events (TSmtpEvents) are the client's, as the session reports them.
class Mailer : public MailDelivery, public transport::TSmtpEvents {
 public:
  virtual void SetSender(const std::string& name, const std::string& address) = 0;
  virtual void SetServer(const std::string& server) = 0;
  virtual void SetTimeOut(int seconds) = 0;
  virtual void SetSecurity(const SmtpSecurity& security) = 0;
  // Replaces the attachments, reading each file whole now (once per run).
  // EInOutError naming the file when one cannot be read.
  virtual void SetAttachments(const std::vector<std::string>& paths) = 0;
  virtual void SetBody(const std::vector<std::string>& lines) = 0;
  // The body formatted, a whole HTML document in UTF-8, sent beside the
  // plain body as its alternative; empty: plain text only.
  virtual void SetHtmlBody(const std::string& html) = 0;
  virtual void SetSubject(const std::string& subject) = 0;  // cut to 255 bytes
  // Header lines every message carries besides those the message writes
  // itself (the list headers), replacing those given before.
  virtual void SetListHeaders(const std::vector<std::string>& lines) = 0;
  // Cancels the operation in progress (its wait raises a cancel error).
  virtual void Cancel() = 0;
};

// How long the client waits for the server before it gives up, unless the
// user chose otherwise (the window's "SMTP Timeout").
inline constexpr int kDefaultSmtpTimeoutSeconds = 120;

// The real mailer of the program (a transport::TSmtpSession).
std::shared_ptr<Mailer> MakeSmtpMailer();

}  // namespace newsletter
