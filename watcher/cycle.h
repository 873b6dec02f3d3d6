// One polling cycle, apart from any window: log in to the request mailbox,
// read every waiting mail's header lines, let each list handle its requests
// (WalkRequests), delete what was marked and log out. The window (TForm1)
// and the headless runner (sifter --once, sifter --headless) each own one
// and drive it their own way; the log lines are the same for both.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "watcher/mail_clients.h"
#include "watcher/run_state.h"
#include "watcher/subscription.h"

namespace settings {
class TRegistry;
}

namespace watcher {

enum class TCycleOutcome {
  Done,        // the mailbox was read and every request handled
  Stopped,     // asked to stop: after the request in hand, marks applied
  PollFailed,  // the mailbox could not be read or its marks applied
  WalkFailed,  // the mailbox was read, but a request (or the lists) failed
};

class TCycle {
 public:
  // Those not given are the program's own clients over the transport library.
  TCycle(std::unique_ptr<TRequestMailbox> mailbox = nullptr, std::unique_ptr<TReplySender> replies = nullptr);

  // A log line; select_last is false for the lines the window adds without
  // moving its selection to them.
  std::function<void(const std::string& text, bool select_last)> Log;
  // A mail connection closed: the window shows the last log line.
  std::function<void()> ConnectionClosed;
  // True once the cycle is to end early (the user's Stop or Close, SIGTERM):
  // asked after the read and between requests.
  std::function<bool()> StopRequested;
  // The mailbox has been read and the requests are about to be handled.
  std::function<void()> Walking;
  // The names of the lists whose requests are handled, read afresh each
  // cycle; by default the list keys of the settings store, sorted.
  std::function<std::vector<std::string>()> ListNames;

  // Gives the mailbox and the reply sender their server, security, trusted
  // certificates and login from the Options key; the replies log in as
  // penwright's send runs do.
  void ApplyMailOptions(settings::TRegistry& reg);

  TCycleOutcome Run(const std::string& data_folder);
  // Ends a read of the mailbox that is waiting now.
  void Cancel() { pop_->Cancel(); }
  // A failure outside the mail connections (the lists, the options): one ERR
  // line, unless the SMTP client's error event has already logged it.
  void LogError();

  TRequestMailbox& Mailbox() { return *pop_; }
  TReplySender& Replies() { return *smtp_; }
  TSubscriptionProcessor& Processor() { return processor_; }
  const TSubscriptionProcessor& Processor() const { return processor_; }
  TPollFailures& PollFailures() { return poll_failures_; }
  const TPollFailures& PollFailures() const { return poll_failures_; }

 private:
  void WireMailEvents();
  void Say(const std::string& text, bool select_last = true);
  bool Stopping() const { return StopRequested && StopRequested(); }
  bool Walk(const std::vector<TRequestMail>& mails);
  // A poll that could not read the mailbox or delete from it: logged once
  // per change of reason.
  void PollFailed(const std::string& reason);

  std::unique_ptr<TRequestMailbox> pop_;
  std::unique_ptr<TReplySender> smtp_;
  TSubscriptionProcessor processor_;
  TPollFailures poll_failures_;
  bool smtp_error_logged_ = false;
};

// The list keys of the settings store, sorted as the window lists them.
std::vector<std::string> StoredListNames();

}  // namespace watcher
