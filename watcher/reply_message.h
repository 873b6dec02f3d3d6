// The reply message of the watcher: one message object reused for every
// reply, of which only the body, the recipient, the sender and the subject
// change.
#pragma once

#include "mail/message.h"
#include "watcher/subscription.h"

namespace watcher {

// Body := the lines of the reply's file (a missing file raises EInOutError
// and leaves the message as it was, unless the reply has a default body);
// the requester is appended as recipient; sender and subject from the
// reply, each cut to 255 bytes; the header lines are the reply's alone.
void PrepareReply(mail::TmsMessage& message, const TReply& reply);

}  // namespace watcher
