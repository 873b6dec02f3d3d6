/*
 * Each function returns an EntriesEdit closure that holds copies of its arguments, so one edit can
 * run first on the shown entries and then on the file's entries. ApplyToFile runs the edit inside
 * TSubscriberFile::Apply and rewrites the text only when the edit reports a change.
 */
#include "newsletter/subscriber_edits.h"

#include <algorithm>

#include "lists/subscriber_file.h"
#include "newsletter/shown_list.h"

namespace newsletter {

EntriesEdit InsertEntry(const std::string& entry) {
  return [entry](lists::Entries& entries) {
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(SortedPosition(entries, entry)), entry);
    return true;
  };
}

EntriesEdit ReplaceEntry(const std::string& old, const std::string& entry) {
  return [old, entry](lists::Entries& entries) {
    const auto at = std::find(entries.begin(), entries.end(), old);
    // False when old is absent or already equals entry, so ApplyToFile then writes nothing.
    if (at == entries.end() || *at == entry) return false;
    *at = entry;
    return true;
  };
}

EntriesEdit RemoveEntry(const std::string& entry) {
  // std::erase answers how many entries it removed, so nothing removed gives false.
  return [entry](lists::Entries& entries) { return std::erase(entries, entry) > 0; };
}

EntriesEdit ReplaceAll(const lists::Entries& replacement) {
  return [replacement](lists::Entries& entries) {
    if (entries == replacement) return false;
    entries = replacement;
    return true;
  };
}

bool ApplyToFile(lists::TSubscriberFile& file, const EntriesEdit& edit) {
  bool changed = false;
  file.Apply([&](std::string& text, bool exists) {
    lists::Entries entries = lists::SubscriberLines(text);
    changed = edit(entries);
    // A list that had no file gets one only when it has entries to hold.
    if (!changed || (!exists && entries.empty())) return false;
    text = lists::EntriesText(entries);
    return true;
  });
  return changed;
}

}  // namespace newsletter
