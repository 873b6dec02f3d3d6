// The lock that keeps two changes of one subscriber file apart, whether they
// come from two programs (penwright and sifter) or from two objects in one
// program:
//
//   lists::TFileLock lock(LockFileOf(path), std::chrono::seconds(5));
//   if (lock.Held()) { ... read, edit, replace the file ... }
//
// It is an advisory lock on a lock file of its own beside the data file.
// The data file itself cannot carry the lock: every change replaces it by a
// rename, so a lock on it would stay with the old file while the next writer
// opens the new one. The lock file holds no data, is never replaced or
// removed (removing it while it is held would let a third writer lock a new
// file of the same name), and a leftover one is harmless: the kernel drops
// the lock when its holder closes it or dies, however it dies.
//
// The locks are open-file-description locks (fcntl F_OFD_SETLK): like
// flock(2) they belong to one open() of the file, so two objects in one
// program exclude each other (classic fcntl locks belong to the process, and
// closing any descriptor of the file drops them), and unlike flock they lock
// single bytes, which lets a waiter queue: see file_lock.cpp.
#pragma once

#include <chrono>
#include <string>

#include "platform/exceptions.h"

namespace lists {

// The lock file of a data file: in the same folder, the file's name without
// its extension, in small letters, with ".lck" ("members.usr" ->
// "members.lck"). Small letters so that spellings of the data file's name
// that differ only in case (the data folder matches names without regard to
// case) still meet at one lock.
std::string LockFileOf(const std::string& data_path);

// The lock stayed with another holder for the whole wait. Nothing was
// changed; the message says so in words for the user.
class ELockBusy : public platform::EInOutError {
 public:
  using platform::EInOutError::EInOutError;
};

class TFileLock {
 public:
  // Takes the lock, waiting at most `wait` for another holder to let go;
  // while waiting it runs the message pump (platform/pump.h), so a window
  // stays responsive. Raises ELockBusy naming `what` (the data file) when the
  // wait runs out.
  //
  // A lock file that can be neither opened nor created (its folder is
  // missing or not writable, or the lock file is another user's) is no
  // failure here: reading needs no lock. Held() is then false and
  // OpenError() tells why; the caller must not write.
  // On a file system that keeps no locks at all, Held() is false as well,
  // but MayWrite() is true: there the changes go on unlocked, as they did
  // before the lock existed.
  TFileLock(const std::string& lock_path, const std::string& what, std::chrono::milliseconds wait);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  bool MayWrite() const { return Held() || unsupported_; }
  int OpenError() const { return open_error_; }

 private:
  int fd_ = -1;
  int open_error_ = 0;
  bool unsupported_ = false;
};

}  // namespace lists
