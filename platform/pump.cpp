/*
 * Keeps one process-wide hook in a function-local static. Installing an empty function makes
 * ProcessMessages a no-op again.
 */
#include "platform/pump.h"

#include <utility>

namespace platform {
namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetMessagePump(std::function<void()> pump) { Hook() = std::move(pump); }

void ProcessMessages() {
  auto& hook = Hook();
  if (hook) hook();
}

}  // namespace platform
