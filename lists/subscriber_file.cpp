#include "lists/subscriber_file.h"

#include <cerrno>
#include <cstring>

#include "lists/file_lock.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace lists {

namespace {

// The file's bytes; false when there is no file (nor the folder it would be
// in). Anything else that keeps the bytes from being read raises: a file
// that is there must never be taken for an empty list.
bool ReadIfThere(const std::string& path, std::string& bytes) {
  try {
    bytes = platform::ReadFileBytes(path);
    return true;
  } catch (const platform::EInOutError& e) {
    if (e.ErrorCode() == ENOENT) return false;
    throw;
  }
}

}  // namespace

bool TSubscriberFile::Exists() const { return platform::FileExists(path_); }

Entries TSubscriberFile::Read() const {
  std::string bytes;
  if (!ReadIfThere(path_, bytes)) return {};
  return SubscriberLines(bytes);
}

void TSubscriberFile::Apply(const Edit& edit) {
  // From the read to the rename no other change of this file may run, or
  // one of the two would be lost. Readers need no lock: a rename shows them
  // the old file or the new one, whole.
  const TFileLock lock(LockFileOf(path_), platform::NativePath(path_), lock_wait_);
  std::string bytes;
  const bool exists = ReadIfThere(path_, bytes);
  std::string text = WithoutNul(bytes);
  if (!edit(text, exists)) return;
  text = WithoutNul(text);
  if (exists && text == bytes) return;
  if (!lock.MayWrite()) {
    // Without its lock no change is written. A missing folder is the usual
    // cause, and then the rewrite could not have been made either.
    const int e = lock.OpenError();
    std::string message = "Cannot write file \"" + platform::NativePath(path_) + "\": ";
    if (e != ENOENT) message += "its lock file \"" + LockFileOf(path_) + "\" cannot be opened: ";
    throw platform::EInOutError(message + std::strerror(e), e);
  }
  platform::WriteFileAtomic(path_, text);
}

Entries TSubscriberFile::Load() {
  Entries entries;
  Apply([&](std::string& text, bool exists) {
    if (!exists) return false;
    entries = NormaliseEntries(SubscriberLines(text));
    text = EntriesText(entries);
    return true;
  });
  return entries;
}

void TSubscriberFile::Store(const Entries& entries) {
  Apply([&](std::string& text, bool) {
    text = EntriesText(entries);
    return true;
  });
}

bool TSubscriberFile::Add(const std::string& address) {
  bool added = false;
  Apply([&](std::string& text, bool) {
    for (const std::string& line : SubscriberLines(text)) {
      if (SameEntry(line, address)) return false;
    }
    EndLastLine(text);
    text += address + "\r\n";
    added = true;
    return true;
  });
  return added;
}

void TSubscriberFile::Append(const Entries& addresses) {
  if (addresses.empty()) return;
  Apply([&](std::string& text, bool) {
    EndLastLine(text);
    text += EntriesText(addresses);
    return true;
  });
}

int TSubscriberFile::Remove(const std::string& address) {
  int removed = 0;
  Apply([&](std::string& text, bool exists) {
    if (!exists) return false;
    Entries kept;
    for (std::string& line : SubscriberLines(text)) {
      if (SameEntry(line, address)) {
        ++removed;
      } else {
        kept.push_back(std::move(line));
      }
    }
    text = EntriesText(kept);
    return true;
  });
  return removed;
}

void WriteBackup(const std::string& backup_path, const Entries& entries) {
  const std::string path = platform::NativePath(backup_path);
  if (const size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
    platform::CreateDir(path.substr(0, slash));  // usually there already
  }
  TSubscriberFile(path).Store(entries);
}

bool ReadBackup(const std::string& backup_path, Entries& entries) {
  const TSubscriberFile backup(backup_path);
  if (!backup.Exists()) return false;
  entries = SortEntries(backup.Read());
  return true;
}

}  // namespace lists
