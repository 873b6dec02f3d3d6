// Reading the addresses out of a file given to "Import into selected list".
#pragma once

#include <string>

#include "lists/entries.h"

namespace newsletter {

// The addresses found in an import file's text, in order. A line counts when
// it is not empty and holds an "@"; it is trimmed and split into address and
// name, and the address is taken. A line that cannot be split (a "<" without
// ">") raises platform::Exception naming the line.
lists::Entries ImportAddresses(const std::string& text);

}  // namespace newsletter
