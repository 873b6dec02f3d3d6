// A mailing list's subscriber file, members.usr: one entry per line (see
// entries.h for the line rules). Both programs read and change it only
// through this class:
//
//   lists::TSubscriberFile members(path_of_members_usr);
//   members.Add("ann@example.org");    // the watcher: a new subscriber at the end
//   members.Remove("bob@example.org");   // the watcher: every line naming it
//   entries = members.Load();            // penwright: sorted, duplicates out
//   members.Apply(edit);                 // penwright: its one change (add, modify, delete, import, restore)
//
// Every change is one edit applied to the file as it is on disk at that
// moment (Apply): the file is read, the edit changes its text, and the
// result replaces the file through platform::WriteFileAtomic, so a crash or
// a full disk leaves the old or the new file, whole, with the old file's
// permissions. A change that leaves the text as it was writes nothing.
//
// From its read to its write a change holds the file's lock (file_lock.h,
// "members.lck" beside "members.usr"), which both programs and every object
// take: two changes never work from the same old text, so neither is lost.
// The lock is held for milliseconds; a change that cannot have it within
// LockWait() raises ELockBusy and changes nothing.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "lists/entries.h"

namespace lists {

class TSubscriberFile {
 public:
  // The path of members.usr as the data layout gives it (backslashes and
  // other capitals than on disk are resolved as platform::NativePath does).
  explicit TSubscriberFile(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

  // How long a change waits for another holder of the lock (the message
  // pump runs meanwhile). A few seconds: far longer than any change holds
  // it, short enough that a stuck holder is reported rather than waited out.
  static constexpr std::chrono::milliseconds kLockWait{5000};
  std::chrono::milliseconds LockWait() const { return lock_wait_; }
  void SetLockWait(std::chrono::milliseconds wait) { lock_wait_ = wait; }

  bool Exists() const;
  // The entries as the file holds them now; none when there is no file.
  // EInOutError naming the file when something is there but cannot be read.
  Entries Read() const;

  // One change of the file. text holds the file as it is now, NULs left out
  // (empty, with exists false, when there is no file); the edit changes it
  // in place and answers whether the file is to be written. EInOutError
  // naming the file when it cannot be read or replaced, ELockBusy (an
  // EInOutError) when the lock stayed taken; the file is then as it was.
  // The edit runs under the lock: it must not wait for anything.
  using Edit = std::function<bool(std::string& text, bool exists)>;
  void Apply(const Edit& edit);

  // Normalises the file (NormaliseEntries, every line ended by CR LF) and
  // answers its entries. A missing file gives none and is not created.
  Entries Load();
  // Replaces the file's entries by these, in this order.
  void Store(const Entries& entries);
  // Appends the address as a line of its own unless an entry is already the
  // same (SameEntry); creates the file when there is none. The file's other
  // bytes stay as they are. True when the address was added.
  bool Add(const std::string& address);
  // Appends every address, duplicates and all (the next Load sorts them in
  // and drops them); creates the file when there is none. Nothing to append
  // changes nothing.
  void Append(const Entries& addresses);
  // Takes out every line that names the same subscriber as the address
  // (SameEntry, as Add judges it: capitals do not count, blanks do) and
  // writes the rest with CR LF. A missing file stays missing. Answers the
  // number of lines taken out, so 0 means the address was not subscribed.
  int Remove(const std::string& address);

 private:
  std::string path_;
  std::chrono::milliseconds lock_wait_ = kLockWait;
};

// The list's backup file (same line format): Store writes the entries there,
// creating the folder that holds it when missing; Restore answers false when
// there is no backup, else its entries sorted with duplicates kept.
void WriteBackup(const std::string& backup_path, const Entries& entries);
bool ReadBackup(const std::string& backup_path, Entries& entries);

}  // namespace lists
