// The watcher's two changes to a list's subscriber file members.usr (one bare
// address per line, lines ended by CR LF): adding a new subscriber at the end
// and taking every line of a leaving one out.
#pragma once

#include <string>
#include <vector>

namespace watcher {

// The lines of a subscriber file's bytes. A line ends at CR LF, a lone CR or a
// lone LF; unlike the general text lists, a NUL byte does not end the text,
// because a rewrite must never drop the subscribers behind a stray NUL.
std::vector<std::string> SubscriberLines(const std::string& bytes);

// Appends address as a line of its own unless some line already equals it
// without regard to case; the file is created when absent. A last line left
// without a line end by another editor gets one first, so two entries never
// join. Returns true when the address was added. Raises EInOutError naming the
// file when it cannot be read or written (a missing list folder, say).
bool AppendSubscriber(const std::string& members_path, const std::string& address);

// Takes out every line exactly equal to address (case and blanks count, so a
// line that differs only in capitals stays). The kept lines go to members.tmp
// beside it, which is flushed to the disk and then renamed over members.usr:
// at every moment one complete subscriber file exists under the real name.
// A missing members.usr is left missing. Returns the number of lines removed.
// Raises EInOutError when members.tmp cannot be written or renamed; the old
// members.usr is then untouched.
int RemoveSubscriber(const std::string& list_folder, const std::string& address);

}  // namespace watcher
