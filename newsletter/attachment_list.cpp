/*
 * Builds the attachment counter label and removes attachments from the list of full paths by exact
 * match.
 */
#include "newsletter/attachment_list.h"

#include <algorithm>

namespace newsletter {

std::string AttachmentLabel(size_t count) { return "Attachments (" + std::to_string(count) + "):"; }

void RemoveAttachment(std::vector<std::string>& paths, const std::string& shown) {
  std::erase(paths, shown);
}

}  // namespace newsletter
