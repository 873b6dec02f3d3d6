// "Import into selected list" without its window: which lines of the file
// are addresses to add and which are skipped, and what the import reports.
#pragma once

#include <string>
#include <vector>

#include "lists/entries.h"
#include "newsletter/subscriber_edits.h"

namespace newsletter {

struct SkippedEntry {
  int line = 0;        // counted from 1
  std::string text;    // the line, blanks around it dropped
  std::string reason;  // CheckEntry's words
};

struct ImportEntries {
  lists::Entries addresses;           // bare mailboxes, in the file's order
  std::vector<SkippedEntry> skipped;  // in the file's order
};

// Every line of the file that is not blank is one entry, checked by
// CheckEntry: a mailbox (a name with the mailbox in angle brackets gives the
// mailbox) is taken, anything else is skipped with its reason.
ImportEntries SortImport(const std::string& text);

// Appends each address that neither the entries nor an earlier address hold
// already (lists::SameEntry); added counts them (it must outlive the edit).
EntriesEdit AppendNew(const lists::Entries& addresses, int& added);

// What the import tells the user: how many were added, how many were on the
// list already, and each entry skipped with its line and reason.
std::string ImportReport(const std::string& list, int added, int already, const std::vector<SkippedEntry>& skipped);

}  // namespace newsletter
