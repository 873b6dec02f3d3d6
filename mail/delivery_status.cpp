#include "mail/delivery_status.h"

#include "mail/message.h"

namespace mail {

// Placeholder until the report reader is written: nothing is recognised.
bool LooksLikeDeliveryReport(const TmsHeaders&) { return false; }

std::vector<FailedRecipient> ReadDeliveryReport(const TmsMessage&) { return {}; }

}  // namespace mail
