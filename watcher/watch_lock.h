// The lock that lets one sifter at a time watch the request mailbox: the
// window while it is started, the service (sifter --headless) or a single
// cycle (sifter --once) for their whole run. Two watchers of one mailbox
// would read the same requests and answer them twice.
//
// An open-file-description lock (fcntl F_OFD_SETLK) on sifter.lck in the
// data folder, as lists/file_lock.h keeps its locks: the kernel drops it when
// the holder closes the file or dies, however it dies, so a leftover file
// holds nobody up. It is tried once, never waited for: the other watcher
// keeps it for hours. The holder writes who it is into the file, so the one
// refused can say who is watching.
#pragma once

#include <string>

namespace watcher {

class TWatchLock {
 public:
  TWatchLock() = default;
  ~TWatchLock() { Release(); }
  TWatchLock(const TWatchLock&) = delete;
  TWatchLock& operator=(const TWatchLock&) = delete;

  // Takes the lock on the file at path (as the data layout gives it), naming
  // the holder as `who` ("the window", "the service"). True when this
  // program may watch: the lock is held now (or was already), or the file
  // cannot be made at all (a missing or read-only data folder, where no
  // other watcher can hold it either, and the cycle reports what fails).
  // False, with Refusal() saying why, when another watcher holds it.
  bool Take(const std::string& path, const std::string& who);
  void Release();
  bool Held() const { return fd_ >= 0; }
  // Why Take failed, in words for the user.
  const std::string& Refusal() const { return refusal_; }

 private:
  int fd_ = -1;
  std::string refusal_;
};

}  // namespace watcher
