/*
 * Turns the text of an import file into addresses to add and entries to skip, then turns the
 * addresses into an edit that adds only what is new. SortImport's addresses go to AppendNew, whose
 * EntriesEdit is run later on the list's entries and sets the caller's added counter. That count,
 * the caller's count of addresses already on the list, and the skipped entries from SortImport
 * make the text of ImportReport.
 */
#include "newsletter/import_entries.h"

#include <algorithm>

#include "newsletter/entry_check.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace newsletter {

ImportEntries SortImport(const std::string& text) {
  ImportEntries out;
  // Blank lines are counted too, so a skipped entry's number is its line in the file.
  int number = 0;
  for (const std::string& line : platform::TStringList::SplitLines(text)) {
    ++number;
    const std::string entry = platform::TrimBlanks(line);
    if (entry.empty()) continue;
    EntryCheck check = CheckEntry(entry);
    if (check.Valid()) out.addresses.push_back(std::move(check.address));
    else out.skipped.push_back({number, entry, std::move(check.problem)});
  }
  return out;
}

EntriesEdit AppendNew(const lists::Entries& addresses, int& added) {
  // The addresses are captured as a copy and added by reference. added is reset each time the edit
  // runs, and the edit returns whether anything was added.
  return [addresses, &added](lists::Entries& entries) {
    added = 0;
    for (const std::string& address : addresses) {
      // entries grows inside this loop, so an address repeated within the import is added once and
      // its repeats are not counted.
      const bool there = std::any_of(entries.begin(), entries.end(),
                                     [&](const std::string& e) { return lists::SameEntry(e, address); });
      if (there) continue;
      entries.push_back(address);
      ++added;
    }
    return added > 0;
  };
}

std::string ImportReport(const std::string& list, int added, int already,
                         const std::vector<SkippedEntry>& skipped) {
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string report = count(added, "address", "addresses") + " added to the list \"" + list + "\".";
  // The added sentence always appears, even as "0 addresses added". The already-present sentence
  // appears only when that count is above zero.
  if (already > 0) report += "\n" + count(already, "address was", "addresses were") + " on the list already.";
  if (!skipped.empty()) {
    report += "\n\n" + count(static_cast<int>(skipped.size()), "entry is", "entries are") +
              " not an address and " + (skipped.size() == 1 ? "was" : "were") + " skipped:";
    for (const SkippedEntry& s : skipped)
      report += "\nLine " + std::to_string(s.line) + ": \"" + s.text + "\": " + s.reason;
  }
  return report;
}

}  // namespace newsletter
