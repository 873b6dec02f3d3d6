#include "newsletter/subscriber_store.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/string_list.h"
#include "platform/text.h"
#include "settings/data_layout.h"

namespace newsletter {

std::string MembersPath(const std::string& data_folder, const std::string& list) {
  return datafolder::MembersFile(data_folder, list);
}

std::string BackupFolder(const std::string& data_folder) { return datafolder::BackupFolder(data_folder); }

std::string BackupPath(const std::string& data_folder, const std::string& list) {
  return datafolder::BackupFile(data_folder, list);
}

Entries EntryLines(const std::string& bytes) { return platform::TStringList::SplitLines(bytes); }

Entries NormaliseEntries(const Entries& lines) {
  // A stable sort keeps equal entries in the order read, so dropping all but
  // the first of each run keeps the one read first. (Inserting one by one
  // into a sorted list costs quadratic time on big lists.)
  Entries entries = SortEntries(lines);
  auto same = [](const std::string& a, const std::string& b) { return platform::CompareTextLocale(a, b) == 0; };
  entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
  return entries;
}

Entries SortEntries(Entries entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return platform::CompareTextLocale(a, b) < 0;
  });
  return entries;
}

std::string EntriesText(const Entries& entries) {
  std::string text;
  for (const std::string& e : entries) {
    text += e;
    text += "\r\n";
  }
  return text;
}

Entries LoadSubscribers(const std::string& path) {
  if (!platform::FileExists(path)) return {};
  Entries entries = NormaliseEntries(EntryLines(platform::ReadFileBytes(path)));
  StoreSubscribers(path, entries);
  return entries;
}

void StoreSubscribers(const std::string& path, const Entries& entries) {
  platform::WriteFileAtomic(path, EntriesText(entries));
}

void BackupSubscribers(const std::string& data_folder, const std::string& list, const Entries& entries) {
  platform::CreateDir(platform::NativePath(BackupFolder(data_folder)));
  platform::WriteFileAtomic(BackupPath(data_folder, list), EntriesText(entries));
}

bool ReadBackup(const std::string& data_folder, const std::string& list, Entries& entries) {
  const std::string path = BackupPath(data_folder, list);
  if (!platform::FileExists(path)) return false;
  entries = SortEntries(EntryLines(platform::ReadFileBytes(path)));
  return true;
}

void AppendSubscribers(const std::string& path, const Entries& addresses) {
  if (addresses.empty()) return;
  std::string bytes = platform::FileExists(path) ? platform::ReadFileBytes(path) : std::string();
  // Text after a NUL is no part of the list; keep the file's lines intact.
  if (auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') bytes += "\r\n";
  bytes += EntriesText(addresses);
  platform::WriteFileAtomic(path, bytes);
}

}  // namespace newsletter
