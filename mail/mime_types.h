// The MIME type of a file from its extension.
#pragma once

#include <string>
#include <string_view>

namespace mail {

// Looks the extension (case ignored) up in a built-in table of common types,
// then in /etc/mime.types when present; "application/octet-stream" for a
// name without extension or an extension nobody knows.
std::string MimeTypeOfFile(std::string_view file_name);

}  // namespace mail
