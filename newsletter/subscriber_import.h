// Reading the addresses out of a file given to "Import into selected list".
#pragma once

#include <string>
#include <vector>

#include "lists/entries.h"
#include "lists/subscriber_file.h"

namespace newsletter {

// An import file's line that is not one mailbox.
struct TSkippedEntry {
  int line = 0;        // counted from 1
  std::string text;    // the line as the file holds it
  std::string reason;  // what is wrong with it (mail::CheckMailbox's words)
};

struct TImport {
  lists::Entries addresses;            // bare mailboxes, in the file's order
  std::vector<TSkippedEntry> skipped;  // in the file's order
};

// Sorts an import file's lines into mailboxes to add and entries to report:
// each line that is not blank is one entry, checked by mail::CheckMailbox
// (a name with the mailbox in angle brackets gives the mailbox). Nothing is
// raised for a bad line: it is listed with its reason, and the others are
// still taken.
TImport CheckImport(const std::string& text);

// Appends the addresses that neither the file nor an earlier one of them
// holds already (lists::SameEntry), as one change of the file as it is now.
// Answers how many were added: the "N added" of the import's report.
int AppendNew(lists::TSubscriberFile& file, const lists::Entries& addresses);

}  // namespace newsletter
