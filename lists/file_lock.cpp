#include "lists/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

TFileLock::TFileLock(const std::string& lock_path, const std::string& what, std::chrono::milliseconds wait) {
  int fd;
  do {
    fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  // One that exists but may not be written still locks (flock needs no
  // write access).
  if (fd < 0 && errno == EACCES) fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    open_error_ = errno;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int e = errno;
    if (e == EINTR) continue;
    if (e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS) {
      // A file system that keeps no locks (some network mounts): changes
      // go on unlocked, as they did before there was a lock, rather than
      // not at all.
      ::close(fd);
      unsupported_ = true;
      return;
    }
    if (e != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (e != EWOULDBLOCK) {
        throw platform::EInOutError("Cannot lock the file \"" + what + "\" for a change: " + std::strerror(e), e);
      }
      throw ELockBusy("The file \"" + what + "\" is being changed by another program and stayed locked for " +
                          WaitText(wait) + ". Nothing was changed; try again in a moment.",
                      e);
    }
    // The holder keeps it for milliseconds; polling in short steps keeps the
    // window responsive without a thread of its own.
    platform::ProcessMessages();
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  fd_ = fd;
}

TFileLock::~TFileLock() {
  // Closing the only descriptor of this open file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace lists
