// The whole message decoder over arbitrary bytes: headers, MIME trees,
// codecs and the recovery path that keeps an unreadable message as an
// attachment.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/message.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::TMemoryStream stream;
  stream.Assign(std::string(reinterpret_cast<const char*>(data), size));
  mail::TmsMessage message;
  try {
    message.DecodeFromStream(stream);
  } catch (const platform::Exception&) {
    // Header errors are meant to reach the caller.
  }
  return 0;
}
