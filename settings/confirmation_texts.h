// The texts of the watcher's confirmation mails as they stand until the
// list's owner writes their own (datafolder::ConfirmSubscribeText and
// ConfirmUnsubscribeText): how to confirm, and that ignoring the mail is
// fine. The watcher sends them when the list has no such file; the options
// dialog writes them into the file before the owner first edits it.
#pragma once

#include <string>

namespace settings {

// Lines ended by CR LF.
std::string DefaultConfirmationText(bool unsubscribe);

}  // namespace settings
