// Rules of the subscriber list as the window shows it, kept apart from the
// list box so tests reach them directly.
#pragma once

#include <string>

#include "lists/entries.h"

namespace newsletter {

// Where an added entry goes in the sorted list: after every entry that does
// not sort after it (by the collation, case ignored), so an entry that is
// already there is shown twice, side by side.
size_t SortedPosition(const lists::Entries& shown, const std::string& entry);

// The entry a find selects: the last one that equals the text or contains it
// (case counts). An empty text finds only empty entries. -1 when none does.
int LastMatch(const lists::Entries& shown, const std::string& text);

}  // namespace newsletter
