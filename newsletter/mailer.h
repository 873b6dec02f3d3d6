// What the send run needs from the window's message and SMTP client: the
// message's content, the client's settings and connection steps, and the
// client's events. The real one wraps TmsMessage and TmsSMTP; tests put a
// recording one in its place.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "newsletter/send_run.h"

namespace newsletter {

class Mailer : public MailDelivery {
 public:
  virtual void SetSender(const std::string& name, const std::string& address) = 0;
  virtual void SetServer(const std::string& server) = 0;
  virtual void SetTimeOut(int seconds) = 0;
  // Replaces the attachments, reading each file whole now (once per run).
  // EInOutError naming the file when one cannot be read.
  virtual void SetAttachments(const std::vector<std::string>& paths) = 0;
  virtual void SetBody(const std::vector<std::string>& lines) = 0;
  virtual void SetSubject(const std::string& subject) = 0;  // cut to 255 bytes
  // Cancels the operation in progress (its wait raises a cancel error).
  virtual void Cancel() = 0;

  // Events, as the client reports them.
  std::function<void()> OnOpen;
  std::function<void()> OnSending;
  std::function<void(const std::string& address, const std::string& reply, bool& proceed)> OnAddressRejected;
  std::function<void(const std::string& text)> OnError;
  std::function<void()> OnClosed;
  std::function<void()> OnCancel;
  std::function<void(long long done, long long total)> OnProgress;
};

// The real mailer of the program (TmsMessage and TmsSMTP).
std::shared_ptr<Mailer> MakeSmtpMailer();

}  // namespace newsletter
