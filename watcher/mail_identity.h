// What tells one mail in the watched mailbox from another across cycles
// (with "Delete" off a mail comes back every cycle): its Message-ID, or for
// a mail without one a digest of its header lines.
#pragma once

#include <string>

#include "mail/headers.h"

namespace watcher {

// Never empty; holds no tab or line end.
std::string MailIdentity(const mail::TmsHeaders& headers);

}  // namespace watcher
