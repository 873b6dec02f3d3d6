// Delivery status notifications (bounces): telling one apart by its headers,
// and reading which recipients failed and how from the whole message.
#pragma once

#include <string>
#include <string_view>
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

// One field of a message/delivery-status part: the name as written, the
// value unfolded (one space per folded line) and trimmed, comments kept.
struct StatusField {
  std::string name;
  std::string value;
  bool operator==(const StatusField&) const = default;
};
using StatusGroup = std::vector<StatusField>;

// The fields of a message/delivery-status part: the per-message group
// (Reporting-MTA, Arrival-Date...) and one group per recipient (those with a
// Final-Recipient or Original-Recipient field).
struct DeliveryStatus {
  StatusGroup per_message;
  std::vector<StatusGroup> per_recipient;
};

// Reads the groups of the part's text; lines that are no field are skipped.
DeliveryStatus ParseDeliveryStatus(std::string_view text);

// The value of the first field of that name (without regard to case), or "".
std::string FieldValue(const StatusGroup& group, std::string_view name);

// The recipients of one report whose Action is failed or delayed (or that
// give no Action but a 4.x.x or 5.x.x Status).
std::vector<FailedRecipient> FailedRecipientsOf(const DeliveryStatus& status);

}  // namespace mail
