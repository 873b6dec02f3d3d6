// TTimeCounter: the time limit behind every network wait.
//
// It counts whole seconds on the steady clock while it runs; the wait that
// owns it calls Poll() between polls of the socket (that stands in for the
// one-second timer tick). Expired, once set, stays set until the owner calls
// ResetExpired(): a limit that ran out is not forgotten by a later Start.
#pragma once

#include <chrono>
#include <cstdint>

namespace transport {

class TTimeCounter {
 public:
  using Clock = std::chrono::steady_clock;

  int32_t Limit() const { return limit_; }
  void SetLimit(int32_t seconds) { limit_ = seconds; }
  int32_t Remaining() const { return remaining_; }
  bool Expired() const { return expired_; }
  bool Running() const { return running_; }

  // Remaining := Limit and the ticks begin one second from now.
  void Start();
  void Stop() { running_ = false; }
  // One tick by hand: Remaining - 1, Expired at 0 or less.
  void Tick();
  // Applies the ticks that have come due since the last call.
  void Poll();
  // Milliseconds until the next tick is due (a wait sleeps no longer).
  int MillisecondsToNextTick() const;

  void ResetExpired() { expired_ = false; }

 private:
  int32_t limit_ = 60;
  int32_t remaining_ = 0;
  bool expired_ = false;
  bool running_ = false;
  Clock::time_point next_tick_{};
};

}  // namespace transport
