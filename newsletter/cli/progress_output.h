// How penwright-send shows a run going on: a bar redrawn in place on a
// terminal, plain lines (one per percent at most) when the output goes to a
// file or a pipe, where a redrawn line would be noise.
#pragma once

#include <ostream>
#include <string>

#include "newsletter/send_run.h"

namespace newsletter::cli {

// Progress counts the list's entries whose turn is over, as the window's
// status bar does; the summary at the end counts subscribers.
// "[##########----------]  50%  500 of 1,000"
std::string ProgressBar(const RunProgress& progress, int width = 30);
// "Progress: 500 of 1,000 (50%)"
std::string ProgressLine(const RunProgress& progress);

class ProgressOutput {
 public:
  ProgressOutput(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
  void Show(const RunProgress& progress);
  // A line of its own (a wait, an error): the bar is finished first.
  void Note(const std::string& line);
  // The run is over: the bar's line is ended.
  void End();

 private:
  std::ostream& out_;
  bool terminal_;
  bool bar_shown_ = false;
  int last_percent_ = -1;
};

}  // namespace newsletter::cli
