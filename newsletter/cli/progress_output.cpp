/*
 * Formats run progress as a bar or a plain line and writes it. Show redraws the bar on a terminal,
 * or prints a line when the whole percentage changes. Note ends any bar line before printing its
 * own line, and End closes the bar line once the run is over.
 */
#include "newsletter/cli/progress_output.h"

#include "newsletter/run_summary.h"

namespace newsletter::cli {

namespace {
int Percent(const RunProgress& p) {
  // An empty list counts as done, which also avoids dividing by zero.
  if (p.entries <= 0) return 100;
  // Rounded down and computed in long long, so large counts do not overflow: 999 of 1,000 gives
  // 99.
  return static_cast<int>(100LL * p.entries_done / p.entries);
}
}  // namespace

std::string ProgressBar(const RunProgress& p, int width) {
  const int percent = Percent(p);
  // With the default width of 30, 50% fills 15 cells.
  const int filled = width * percent / 100;
  std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, '-') + "] ";
  const std::string number = std::to_string(percent) + "%";
  // Right-aligns the number in four columns: "  5%", " 50%", "100%".
  bar += std::string(4 - number.size(), ' ') + number;
  bar += "  " + Grouped(p.entries_done) + " of " + Grouped(p.entries);
  return bar;
}

std::string ProgressLine(const RunProgress& p) {
  return "Progress: " + Grouped(p.entries_done) + " of " + Grouped(p.entries) + " (" + std::to_string(Percent(p)) +
         "%)";
}

void ProgressOutput::Show(const RunProgress& progress) {
  if (terminal_) {
    // The line is written whole each time; the carriage return puts it over
    // the last one.
    out_ << '\r' << ProgressBar(progress) << std::flush;
    bar_shown_ = true;
    return;
  }
  const int percent = Percent(progress);
  // To a file or pipe, a line is written only when the percentage changes.
  if (percent == last_percent_) return;
  last_percent_ = percent;
  out_ << ProgressLine(progress) << std::endl;
}

void ProgressOutput::Note(const std::string& line) {
  End();
  out_ << line << std::endl;
}

void ProgressOutput::End() {
  if (bar_shown_) out_ << '\n' << std::flush;
  bar_shown_ = false;
}

}  // namespace newsletter::cli
