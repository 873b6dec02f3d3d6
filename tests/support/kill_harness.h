// Kills a child process at a random moment of an operation it repeats, for
// crash-safety tests of file rewrites:
//
//   testsupport::KillHarness harness(seed);
//   for (int run = 0; run < 200; ++run) {
//     harness.KillDuring([&](long i) { file.Store(i % 2 ? a : b); });
//     ... check the file is one of the states the operation moves between ...
//   }
//
// The child runs op(0), op(1), ... until SIGKILL ends it, after a delay
// drawn at random up to a few times the operation's own length (measured on
// the first call) plus the child's start, so the kill falls anywhere in an
// operation, including before the first. The parent runs op(0) once, for
// that measure. A child that dies any other way (an exception, a crash) is
// a test failure.
//
// An operation that must not be repeated (a send run: each repeat would
// mail the subscribers again) runs once per child instead: KillOnceWithin
// kills it at a random moment up to a bound the test measured, and
// RunUntilKilled lets the operation kill itself at a chosen point
// (raise(SIGKILL)); both say whether the child finished first.
#pragma once

#include <functional>
#include <random>

namespace testsupport {

class KillHarness {
 public:
  explicit KillHarness(unsigned seed) : rng_(seed) {}
  // Returns the number of operations the child completed before the kill,
  // as far as the parent heard of them (at least that many finished).
  long KillDuring(const std::function<void(long)>& op);

  // For an operation that must not run twice over (it sends mail): op runs
  // once in a child, killed after a delay drawn at random up to max_us
  // microseconds. True when the child finished op before the kill came.
  // A child that throws or crashes is a test failure, as above.
  bool KillOnceWithin(long max_us, const std::function<void()>& op);
  // The same without the kill: op ends the child itself (raise(SIGKILL) at a
  // chosen point) or finishes; true when it finished.
  static bool RunUntilKilled(const std::function<void()>& op);

 private:
  std::mt19937 rng_;
  long op_us_ = -1;  // how long one operation takes, measured once
};

}  // namespace testsupport
