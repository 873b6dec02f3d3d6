/*
 * Gives each mail message number its English text: MailText looks the number up in a constant
 * table through platform::LoadStr, and EMessageError and EMessageParserError build their messages
 * from it.
 */
#include "mail/errors.h"

#include "platform/messages.h"

namespace mail {
namespace {

constexpr platform::NumberedText kMailTexts[] = {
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
};
// The build fails unless platform::UniqueNumbers accepts the table.
static_assert(platform::UniqueNumbers(kMailTexts));

}  // namespace

std::string MailText(int number) { return platform::LoadStr(kMailTexts, number); }

}  // namespace mail
