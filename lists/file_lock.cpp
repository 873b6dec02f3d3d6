#include "lists/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace lists {

std::string LockFileOf(const std::string& data_path) {
  const std::string path = platform::NativePath(data_path);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A leading dot starts a hidden name, not an extension.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return platform::NativePath(folder + platform::LowerCaseAscii(name) + ".lck");
}

namespace {

std::string WaitText(std::chrono::milliseconds wait) {
  const long long ms = wait.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  return std::to_string(ms) + " ms";
}

}  // namespace

namespace {

// The two bytes of the lock file that carry locks: a change holds kMain
// while it works; a waiter holds kTurnstile while it waits for kMain, so a
// holder that lets go and comes straight back queues behind the waiter
// instead of taking kMain again before the waiter's next try.
constexpr off_t kTurnstile = 0;
constexpr off_t kMain = 1;

enum class Try { kTaken, kBusy, kUnsupported, kFailed };

Try TryLock(int fd, off_t byte, short type, int& error) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return Try::kTaken;
    error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EACCES) return Try::kBusy;
    // Kernels and file systems that keep no such locks.
    if (error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return Try::kUnsupported;
    return Try::kFailed;
  }
}

}  // namespace

TFileLock::TFileLock(const std::string& lock_path, const std::string& what, std::chrono::milliseconds wait) {
  int fd;
  do {
    fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    open_error_ = errno;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Short first pauses: under contention the two programs take turns, and
  // each turn costs the waiter's pause.
  const auto kFirstPause = std::chrono::microseconds(200);
  auto pause = std::chrono::microseconds(kFirstPause);
  bool in_turnstile = false;
  for (;;) {
    int e = 0;
    const Try got = TryLock(fd, in_turnstile ? kMain : kTurnstile, F_WRLCK, e);
    if (got == Try::kTaken) {
      if (in_turnstile) break;
      in_turnstile = true;
      pause = kFirstPause;
      continue;
    }
    if (got == Try::kUnsupported) {
      // A file system that keeps no locks (some network mounts): changes
      // go on unlocked, as they did before there was a lock, rather than
      // not at all.
      ::close(fd);
      unsupported_ = true;
      return;
    }
    if (got == Try::kFailed) {
      ::close(fd);
      throw platform::EInOutError("Cannot lock the file \"" + what + "\" for a change: " + std::strerror(e), e);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      throw ELockBusy("The file \"" + what + "\" is being changed by another program and stayed locked for " +
                          WaitText(wait) + ". Nothing was changed; try again in a moment.",
                      e);
    }
    // The holder keeps it for milliseconds; polling in short steps keeps the
    // window responsive without a thread of its own.
    platform::ProcessMessages();
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
  }
  int ignored = 0;
  TryLock(fd, kTurnstile, F_UNLCK, ignored);
  fd_ = fd;
}

TFileLock::~TFileLock() {
  // Closing the only descriptor of this open file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace lists
