// The polling cycle of the main window. (Mail components still to be wired.)
#include "platform/exceptions.h"
#include "settings/registry.h"
#include "watcher/main_window.h"

namespace watcher {

void TForm1::ApplyMailOptions(settings::TRegistry& reg) {}

void TForm1::CancelPolling() {
  if (cycle_running_) stop_requested_ = true;
}

void TForm1::checkmail() { throw platform::Exception("The mailbox client is not available yet"); }

}  // namespace watcher
