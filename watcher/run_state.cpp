#include "watcher/run_state.h"

namespace watcher {

bool TPollFailures::Failed(const std::string& reason) {
  const bool news = count_ == 0 || reason != reason_;
  ++count_;
  reason_ = reason;
  return news;
}

int TPollFailures::Succeeded() {
  const int failed = count_;
  Clear();
  return failed;
}

std::string FailedPolls(int count) {
  return std::to_string(count) + (count == 1 ? " failed poll" : " failed polls");
}

TRunView ViewOf(TRunState state, int minutes_left, const TPollFailures& failures) {
  TRunView view{};
  switch (state) {
    case TRunState::Idle:
      view = {true, false, true, true, false, "Currently Idle", {}, {}};
      break;
    case TRunState::Polling:
    case TRunState::Walking:
      view = {false, true, false, false, false, "Collecting", {}, {}};
      break;
    case TRunState::Waiting:
      view = {false, true, false, false, true,
              failures.Failing() ? "Poll Failed (" + std::to_string(failures.Count()) +
                                       ") - Next: " + std::to_string(minutes_left)
                                 : "Minutes Until Next Event: " + std::to_string(minutes_left),
              {},
              {}};
      break;
    case TRunState::Stopping:
      // Close stays usable: it must work at any moment.
      view = {false, false, false, true, false, "Stopping", {}, {}};
      break;
    case TRunState::Closing:
      view = {false, false, false, false, false, "Closing", {}, {}};
      break;
  }
  const bool active = state != TRunState::Idle;
  // A failing watcher must be told apart from a working one without opening
  // its window: in the task bar by its caption, in the tray by its tooltip.
  const bool failing = active && failures.Failing();
  view.caption = failing ? "The Sifter - Poll Failed" : "The Sifter";
  if (!active) {
    view.tooltip = "The Sifter (inactive)";
  } else if (failing) {
    view.tooltip = "The Sifter - poll failed: " + failures.Reason();
  } else {
    view.tooltip = "The Sifter";
  }
  return view;
}

}  // namespace watcher
