// The subscriber file of a mailing list, members.usr: one entry per line,
// every line ended by CR LF. After penwright has loaded a list the file holds
// its entries sorted by the user's collation without regard to case, each
// only once. The watcher appends and removes lines in the same file.
//
// Every rewrite replaces the file atomically (a unique temporary file in the
// same folder, flushed, renamed over it): a crash or a full disk never leaves
// a list empty or half-written.
#pragma once

#include <string>
#include <vector>

namespace newsletter {

using Entries = std::vector<std::string>;

// The list's members.usr, its backup folder and backup file, as the data
// layout (settings/data_layout.h) names them.
std::string MembersPath(const std::string& data_folder, const std::string& list);
std::string BackupFolder(const std::string& data_folder);
std::string BackupPath(const std::string& data_folder, const std::string& list);

// Sorted by the locale collation without regard to case; of entries that
// compare equal the first one read stays.
Entries NormaliseEntries(const Entries& lines);
// Sorted the same way, every entry kept (a stable sort).
Entries SortEntries(Entries entries);
// The file's bytes: every entry followed by CR LF.
std::string EntriesText(const Entries& entries);
// Lines of a file's text (CR LF, lone CR, lone LF; a NUL ends the text).
Entries EntryLines(const std::string& bytes);

// Load: reads members.usr, normalises it and rewrites it in that form.
// A missing file gives no entries and creates nothing. A file that cannot be
// read raises EInOutError and is left alone.
Entries LoadSubscribers(const std::string& path);
// Store: replaces the file by the entries, in their order.
void StoreSubscribers(const std::string& path, const Entries& entries);

// Backup: creates the backup folder when needed and replaces the list's
// backup file by the entries.
void BackupSubscribers(const std::string& data_folder, const std::string& list, const Entries& entries);
// Restore: false when the list has no backup file; otherwise the backup's
// entries, sorted, duplicates kept.
bool ReadBackup(const std::string& data_folder, const std::string& list, Entries& entries);

// Import: the addresses found in an import file's text, in order. A line
// counts when it is not empty and holds an "@"; it is trimmed and split into
// address and name, and the address is taken. A line that cannot be split
// (a "<" without ">") raises platform::Exception naming the line.
Entries ImportAddresses(const std::string& text);
// Appends the addresses to members.usr (created when missing), each line
// ended by CR LF; an existing last line without its line end is ended first.
void AppendSubscribers(const std::string& path, const Entries& addresses);

}  // namespace newsletter
