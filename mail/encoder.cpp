#include "mail/message.h"
#include "platform/exceptions.h"

namespace mail {
// Placeholder until the encoder lands.
void TmsMessage::EncodeToStream(platform::TStream&) { throw platform::Exception("Message encoder not available yet"); }
void TmsArticle::EncodeToStream(platform::TStream&) { throw platform::Exception("Message encoder not available yet"); }
}  // namespace mail
