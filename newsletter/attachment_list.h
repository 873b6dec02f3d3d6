// The newsletter's attachment list: full file paths in the order added.
#pragma once

#include <string>
#include <vector>

namespace newsletter {

// "Attachments (" + count + "):", the counter label above the list.
std::string AttachmentLabel(size_t count);

// Removes every path equal (byte for byte) to shown; a file added twice goes
// with one delete.
void RemoveAttachment(std::vector<std::string>& paths, const std::string& shown);

}  // namespace newsletter
