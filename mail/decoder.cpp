#include "mail/message.h"
#include "platform/exceptions.h"

namespace mail {
// Placeholder until the decoder lands.
void TmsMessage::DecodeFromStream(platform::TStream&) { throw platform::Exception("Message decoder not available yet"); }
void TmsArticle::DecodeFromStream(platform::TStream&) { throw platform::Exception("Message decoder not available yet"); }
}  // namespace mail
