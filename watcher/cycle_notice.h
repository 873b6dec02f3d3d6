// The desktop notice at the end of a cycle that changed the lists, for a
// user whose window is in the tray or behind others (ui/notices.h).
#pragma once

#include <string>

namespace watcher {

// "2 subscribed, 1 unsubscribed" (a part with 0 left out); "" for a cycle
// that changed nothing, which gets no notice.
std::string CycleNoticeText(int added, int removed);

}  // namespace watcher
