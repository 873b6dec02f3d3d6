// sifter without a window: `sifter --once` runs one polling cycle and ends,
// `sifter --headless` runs cycles every "Interval" minutes until it is told
// to stop (SIGTERM or SIGINT: after the request in hand, the mailbox's marks
// applied). Both read the same settings store and data folder as the window,
// log to sifter.log and to standard error, and hold the data folder's watch
// lock for their whole run, so that neither works beside the window or
// another service on the same mailbox.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "watcher/cycle.h"
#include "watcher/log_file.h"
#include "watcher/watch_lock.h"

namespace watcher {

// Exit statuses.
inline constexpr int kHeadlessWorked = 0;       // --once: read and handled; --headless: stopped when told
inline constexpr int kHeadlessCycleFailed = 1;  // --once: the poll or a request failed, or it was stopped
inline constexpr int kHeadlessCannotStart = 2;  // options unreadable, no data folder, another sifter watching

class THeadlessWatcher {
 public:
  // err: standard error; mailbox and replies as for TCycle.
  explicit THeadlessWatcher(std::ostream& err, std::unique_ptr<TRequestMailbox> mailbox = nullptr,
                            std::unique_ptr<TReplySender> replies = nullptr);

  // The stop request: polled between requests and while waiting; by
  // default the flag that InstallStopSignals sets.
  std::function<bool()> StopRequested;

  int RunOnce();
  int RunService();

  // For the message pump, which the mail connections run while they wait:
  // a stop asked for while the mailbox is read cancels the read, so a slow
  // or silent server does not hold the stop up for its whole time-out.
  void Pump();

  const std::string& DataFolder() const { return data_folder_; }

 private:
  // Reads the data folder, the watched address and the interval; false,
  // with the reason logged, when they cannot be read.
  bool ReadOptions();
  // Gives the cycle its servers and logins, read afresh for each cycle.
  bool ReadMailOptions();
  // Options, data folder and lock; false when the run cannot start.
  bool Prepare(const std::string& who);
  void Log(const std::string& text);
  bool Stopping() const { return StopRequested && StopRequested(); }

  std::ostream& err_;
  TCycle cycle_;
  TWatchLock lock_;
  TLogFile log_file_;
  bool log_file_failed_ = false;
  // Runs a cycle, noting while the mailbox is being read.
  TCycleOutcome RunCycle();

  std::string data_folder_;
  int interval_minutes_ = 0;
  bool reading_ = false;
};

// SIGTERM and SIGINT set the flag (and do nothing else) from now on.
const std::atomic<bool>& InstallStopSignals();

}  // namespace watcher
