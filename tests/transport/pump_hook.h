// Installs a message pump for one test and removes it afterwards. Waits call
// the pump before they test their end conditions, so a hook that calls
// Cancel ends the wait it runs in.
#pragma once

#include <functional>

#include "platform/pump.h"

namespace transport_test {

class PumpHook {
 public:
  explicit PumpHook(std::function<void()> hook) { platform::SetMessagePump(std::move(hook)); }
  ~PumpHook() { platform::SetMessagePump(nullptr); }
};

}  // namespace transport_test
