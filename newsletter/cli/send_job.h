// penwright-send's work without its process: reads the same settings and
// data folder as the window, makes the same newsletter for the list (header,
// signature, footer, HTML form, list headers), settles a stopped run's
// journal as the command says, runs the send and reports it. The caller
// gives the mailer and where the words go, so tests can run it whole.
#pragma once

#include <ostream>

#include "newsletter/cli/send_command.h"

namespace newsletter {
class Mailer;
class SendRun;
}  // namespace newsletter

namespace newsletter::cli {

// The program's exit statuses.
inline constexpr int kAllServed = 0;    // every subscriber was served (or the test went)
inline constexpr int kSomeRefused = 1;  // the run went to its end, but some did not get it
inline constexpr int kNotDone = 2;      // the run could not start, failed or was stopped

class SendJob {
 public:
  // Progress and the summary go to out (a bar when terminal), failures to err.
  SendJob(Mailer& mailer, std::ostream& out, std::ostream& err, bool terminal)
      : mailer_(mailer), out_(out), err_(err), terminal_(terminal) {}

  // Does what the command asks; answers the exit status. Raises nothing.
  int Run(const SendCommand& command);

  // Ends the run as the window's Stop does: no further message starts, the
  // one under way is cancelled, the journal keeps who was served. Safe from
  // the events the run pumps (a signal's notifier).
  void Stop();

 private:
  int Send(const SendCommand& command);

  Mailer& mailer_;
  std::ostream& out_;
  std::ostream& err_;
  bool terminal_;
  SendRun* run_ = nullptr;
  bool stop_asked_ = false;
};

}  // namespace newsletter::cli
