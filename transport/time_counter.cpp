/*
 * Counts down whole seconds on the steady clock; the owning wait calls Poll between sleeps no
 * longer than MillisecondsToNextTick.
 */
#include "transport/time_counter.h"

namespace transport {

void TTimeCounter::Start() {
  remaining_ = limit_;
  running_ = true;
  next_tick_ = Clock::now() + std::chrono::seconds(1);
}

void TTimeCounter::Tick() {
  remaining_ -= 1;
  if (remaining_ <= 0) expired_ = true;
}

void TTimeCounter::Poll() {
  if (!running_) return;
  const auto now = Clock::now();
  // Catches up on late polls: 2.5 s after Start, two ticks apply at once.
  while (running_ && now >= next_tick_) {
    Tick();
    next_tick_ += std::chrono::seconds(1);
  }
}

int TTimeCounter::MillisecondsToNextTick() const {
  if (!running_) return 1000;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_tick_ - Clock::now()).count();
  // The added one keeps truncation from waking the wait early.
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace transport
