/*
 * Builds the end-of-cycle notice text: 2 and 0 give "2 subscribed", 0 and 1 give "1 unsubscribed".
 */
#include "watcher/cycle_notice.h"

namespace watcher {

std::string CycleNoticeText(int added, int removed) {
  std::string text;
  if (added > 0) text = std::to_string(added) + " subscribed";
  if (removed > 0) text += (text.empty() ? "" : ", ") + std::to_string(removed) + " unsubscribed";
  return text;
}

}  // namespace watcher
