// Mail that no person wrote: out-of-office replies, other robots, delivery
// reports. The watcher never answers such mail (RFC 3834), or two robots
// would mail each other for ever, and never takes it as a request.
#pragma once

#include <string>

#include "mail/headers.h"

namespace watcher {

// Why the mail with these header lines is automatic, as the log shows it
// ("Auto-Submitted: auto-replied", "Precedence: bulk", "List-Id",
// "Return-Path: <>", "sender MAILER-DAEMON", ...); empty when a person
// wrote it as far as the headers tell.
std::string AutomaticMailReason(const mail::TmsHeaders& headers);

}  // namespace watcher
