// penwright's changes of a list's subscribers. Each is a change of the
// entries that can be made to the list shown and, through
// lists::TSubscriberFile::Apply, to the file as it is on disk at that
// moment, so that what another program wrote meanwhile stays.
#pragma once

#include <functional>
#include <string>

#include "lists/entries.h"

namespace lists {
class TSubscriberFile;
}

namespace newsletter {

// Changes the entries in place; false when there was nothing to change.
using EntriesEdit = std::function<bool(lists::Entries& entries)>;

// The entry in its sorted place (see SortedPosition); an entry that is
// already there is added once more.
EntriesEdit InsertEntry(const std::string& entry);
// The first entry equal to old (exactly) becomes entry, in its place.
EntriesEdit ReplaceEntry(const std::string& old, const std::string& entry);
// Every entry equal to this one (exactly) goes.
EntriesEdit RemoveEntry(const std::string& entry);
// The entries become these (a restore from the backup).
EntriesEdit ReplaceAll(const lists::Entries& entries);

// Applies the edit to the file's entries as the file holds them now and
// writes them back, each line ended by CR LF; writes nothing when the edit
// changes nothing. Answers whether the edit changed the file's entries.
bool ApplyToFile(lists::TSubscriberFile& file, const EntriesEdit& edit);

}  // namespace newsletter
