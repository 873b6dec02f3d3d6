// Where the watcher is in its run, how a run of failed polls is told, and
// what the window shows for both: plain rules, kept apart from the window
// so that each state's buttons and texts are read in one place.
#pragma once

#include <string>

namespace watcher {

enum class TRunState {
  Idle,      // not started, or stopped
  Polling,   // a cycle logs in and reads the mailbox; Stop cancels the read
  Walking,   // a cycle handles the requests it found; Stop ends it after the request in hand
  Waiting,   // between cycles: the timer counts the minutes down
  Stopping,  // Stop came during a cycle, which ends with its closing steps, then Idle
  Closing,   // Close came: the program ends once a running cycle lets go
};

// A run of failed polls, so that an outage of hours costs a few log lines
// instead of one a minute: the run's first failure is logged, then only a
// change of reason, then the poll that succeeds again.
class TPollFailures {
 public:
  // A poll failed. True when the log needs the reason: it starts a run or
  // differs from the last one.
  bool Failed(const std::string& reason);
  // A poll read the mailbox. Answers how many failed polls the run had,
  // 0 when there was none, and ends the run.
  int Succeeded();
  void Clear() { count_ = 0, reason_.clear(); }

  bool Failing() const { return count_ > 0; }
  int Count() const { return count_; }
  const std::string& Reason() const { return reason_; }

 private:
  int count_ = 0;
  std::string reason_;
};

// What the window shows in a state.
struct TRunView {
  bool start, stop, options, close;  // enabled buttons
  bool timer;                        // the minute countdown runs
  std::string status;                // status panel 2
  std::string caption;
  std::string tooltip;               // the tray icon's
};

TRunView ViewOf(TRunState state, int minutes_left, const TPollFailures& failures);

// "1 failed poll", "3 failed polls".
std::string FailedPolls(int count);

}  // namespace watcher
