// Delivery status notifications (bounces): telling one apart by its headers,
// and reading which recipients failed and how from the whole message.
#pragma once

#include <string>
#include <vector>

#include "mail/headers.h"

namespace mail {

class TmsMessage;

// One recipient a report says could not be (or was not yet) delivered.
struct FailedRecipient {
  std::string address;     // the mailbox alone, without angle brackets or "rfc822;"
  std::string status;      // "5.1.1"; empty when the report gives none
  char status_class = 0;   // '5' permanent, '4' temporary, 0 unknown
  std::string action;      // "failed", "delayed"... lower case; may be empty
  std::string diagnostic;  // the remote server's words, when given
  bool operator==(const FailedRecipient&) const = default;
};

// True when the top-level header block alone marks the mail as a delivery
// report, so that only such messages are fetched whole.
bool LooksLikeDeliveryReport(const TmsHeaders& headers);

// The failed recipients of a whole, decoded message; none when it holds no
// readable report (never raises on a malformed one).
std::vector<FailedRecipient> ReadDeliveryReport(const TmsMessage& message);

}  // namespace mail
