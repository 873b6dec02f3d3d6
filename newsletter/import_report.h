// What "Import into selected list" tells the user when it is done.
#pragma once

#include <string>
#include <vector>

#include "newsletter/subscriber_import.h"

namespace newsletter {

// How many addresses were added, how many were on the list already, and
// each entry skipped with its line and reason.
std::string ImportReport(const std::string& list, int added, int already, const std::vector<TSkippedEntry>& skipped);

}  // namespace newsletter
