// The code a confirmation mail carries in its subject ("confirm 3f9c...").
// A requester who replies keeps it, also behind "Re:" or "AW:", and only
// someone who received the mail knows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace watcher {

// 32 hex digits (128 bits) from the system's random source (getrandom);
// raises std::runtime_error when that gives nothing.
std::string NewConfirmationToken();

// "confirm <token>"
std::string ConfirmationSubject(const std::string& token);

// The token of a subject that holds the word "confirm" (any capitals)
// followed by blanks and 32 hex digits (any capitals, answered in small
// letters) that end there; nothing when no such code is in it.
std::optional<std::string> TokenInSubject(std::string_view subject);

}  // namespace watcher
