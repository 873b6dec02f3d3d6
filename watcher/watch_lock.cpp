#include "watcher/watch_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace watcher {

namespace {

bool LockWhole(int fd, short type, int& error) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  int rc;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (rc < 0 && errno == EINTR);
  error = rc < 0 ? errno : 0;
  return rc == 0;
}

// The holder's own words in the file, one short line; empty when unreadable.
std::string HolderOf(int fd) {
  char text[200] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return "";
  std::string holder(text, static_cast<size_t>(got));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) holder.pop_back();
  return holder;
}

}  // namespace

bool TWatchLock::Take(const std::string& path, const std::string& who) {
  if (Held()) return true;
  refusal_.clear();
  const std::string native = platform::NativePath(path);
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return true;
  int error = 0;
  if (!LockWhole(fd, F_WRLCK, error)) {
    if (error == EAGAIN || error == EACCES) {
      const std::string holder = HolderOf(fd);
      refusal_ = "Another sifter (" + (holder.empty() ? std::string("unknown") : holder) +
                 ") is already watching the mailbox of this data folder; only one may, or requests would be "
                 "answered twice. Stop it first.";
      ::close(fd);
      return false;
    }
    // Any other failure is a file system that keeps no locks: the watching
    // goes on unguarded, as it did before the lock existed, rather than not
    // at all.
    ::close(fd);
    return true;
  }
  const std::string line = who + ", process " + std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
  }
  fd_ = fd;
  return true;
}

void TWatchLock::Release() {
  if (fd_ < 0) return;
  // The words stay: the next holder overwrites them, and a reader only
  // looks at them while the lock is held.
  ::close(fd_);
  fd_ = -1;
}

}  // namespace watcher
