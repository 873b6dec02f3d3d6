// The delivery report reader over arbitrary bytes: the bytes as a report
// part's text, as a header block, and as a whole message read through the
// decoder, its MIME tree and the report reader, which must never raise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mail/delivery_status.h"
#include "mail/message.h"
#include "mail/mime_tree.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const mail::DeliveryStatus status = mail::ParseDeliveryStatus(text);
  for (const auto& r : mail::FailedRecipientsOf(status)) {
    // Every recipient read is one mailbox with a known class.
    if (r.address.empty() || (r.status_class != 0 && r.status_class != '4' && r.status_class != '5')) std::abort();
  }

  mail::TmsHeaders headers;
  headers.SetText(text);
  mail::CutHeaderBlock(headers);
  mail::LooksLikeDeliveryReport(headers);

  try {
    mail::ReadMimeTree(text);
  } catch (const platform::Exception&) {
    // Undecodable Base64 is reported as a parser error.
  }

  platform::TMemoryStream stream;
  stream.Assign(std::string(text));
  mail::TmsMessage message;
  try {
    message.DecodeFromStream(stream);
  } catch (const platform::Exception&) {
    return 0;  // header errors are meant to reach the caller
  }
  try {
    mail::ReadDeliveryReport(message);
  } catch (...) {
    std::abort();
  }
  return 0;
}
