// The entries of a subscriber file (members.usr and its backups) and the
// rules every reader and writer of one follows: how bytes become lines, how
// entries are written, and when two entries name the same subscriber.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lists {

using Entries = std::vector<std::string>;

// The bytes without their NUL bytes. A NUL is no text: a stray one, or the
// block of zeros a crash can leave at the end of a file, must cost no entry
// that stands behind it, and nothing this module writes carries one.
std::string WithoutNul(std::string_view bytes);

// The entries in a file's bytes. A line ends at CR LF, a lone CR or a lone
// LF; a last line without its end counts, a final line end adds no empty
// entry. NULs are skipped (above); nothing else is trimmed.
Entries SubscriberLines(std::string_view bytes);

// The bytes of a file holding the entries: each followed by CR LF.
std::string EntriesText(const Entries& entries);

// Ends the text's last line with CR LF when it has no line end, so that a
// line added behind it never joins it. An empty text stays empty.
void EndLastLine(std::string& text);

// Two entries name the same subscriber when they are equal by the user's
// collation without regard to case.
bool SameEntry(const std::string& a, const std::string& b);

// Sorted by that collation; equal entries keep the order they had.
Entries SortEntries(Entries entries);
// Sorted the same way, and of entries that are the same only the first one
// read stays: the form penwright keeps a list in.
Entries NormaliseEntries(const Entries& lines);

}  // namespace lists
