#include "support/kill_harness.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace testsupport {
namespace {

// The child's loop: each finished operation is reported through the pipe.
[[noreturn]] void RunChild(const std::function<void(long)>& op, int report_fd) {
  try {
    for (long i = 0;; ++i) {
      op(i);
      if (::write(report_fd, &i, sizeof i) != sizeof i) _exit(2);
    }
  } catch (...) {
    _exit(3);
  }
}

}  // namespace

long KillHarness::KillDuring(const std::function<void(long)>& op) {
  if (op_us_ < 0) {
    // The length of one operation, so the delays cover the whole of one.
    const auto start = std::chrono::steady_clock::now();
    op(0);
    op_us_ = std::max<long>(
        50, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return 0;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork";
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
  }
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(op, fds[1]);
  }
  ::close(fds[1]);
  // A few operations' worth, plus what starting the child costs.
  std::uniform_int_distribution<long> delay(0, 3 * op_us_ + 2000);
  ::usleep(static_cast<useconds_t>(delay(rng_)));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the child ended by itself, status " << status;
  long done = 0, last = -1;
  while (::read(fds[0], &last, sizeof last) == sizeof last) done = last + 1;
  ::close(fds[0]);
  return done;
}

namespace {

// Forks a child that runs op once and exits 0; the child's id, or -1.
pid_t StartOnce(const std::function<void()>& op) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork";
    return -1;
  }
  if (pid == 0) {
    try {
      op();
    } catch (const std::exception& e) {
      ::fprintf(stderr, "child failed: %s\n", e.what());
      _exit(3);
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  return pid;
}

// True when the child exited 0; a SIGKILL is false; anything else fails.
bool Finished(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed, status " << status;
  return false;
}

}  // namespace

bool KillHarness::KillOnceWithin(long max_us, const std::function<void()>& op) {
  const pid_t pid = StartOnce(op);
  if (pid < 0) return false;
  std::uniform_int_distribution<long> delay(0, std::max<long>(max_us, 1));
  ::usleep(static_cast<useconds_t>(delay(rng_)));
  ::kill(pid, SIGKILL);
  return Finished(pid);
}

bool KillHarness::RunUntilKilled(const std::function<void()>& op) {
  const pid_t pid = StartOnce(op);
  return pid >= 0 && Finished(pid);
}

}  // namespace testsupport
