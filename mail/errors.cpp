#include "mail/errors.h"

#include "platform/messages.h"

namespace mail {

void RegisterMailMessages() {
  static const bool registered = [] {
    platform::RegisterMessages({
        {kSenderRequired, "The address of sender is required"},
        {kRecipientRequired, "At least one Recipient, CC or BCC must be entered"},
        {kPreamble, "This is a multipart message in MIME format"},
        {kCannotRetrieveHeaders, "Unable to retrieve headers"},
        {kMissingContentType, "Missing required field: Content-Type"},
        {kNoClosingBoundary, "Cannot find closing boundary"},
        {kNoBoundary, "Cannot find boundary"},
        {kAttachmentDecodeError, "Error decoding the attachment"},
        {kNewsgroupRequired, "Newsgroup header is required"},
        {kSubjectRequired, "Subject header is required"},
    });
    return true;
  }();
  (void)registered;
}

std::string MailText(int number) {
  RegisterMailMessages();
  return platform::LoadStr(number);
}

}  // namespace mail
