// Exceptions of the mail components and their numbered texts.
#pragma once

#include <string>

#include "platform/exceptions.h"

namespace mail {

// Numbers of the mail components' own texts in the message table.
enum MailMessageNumber {
  kSenderRequired = 57100,
  kRecipientRequired = 57101,
  kPreamble = 57106,
  kCannotRetrieveHeaders = 57107,
  kMissingContentType = 57108,
  kNoClosingBoundary = 57109,
  kNoBoundary = 57110,
  kAttachmentDecodeError = 57111,
  kNewsgroupRequired = 57115,
  kSubjectRequired = 57116,
};

// The text of one of the numbers above ("Error #n" for any other).
std::string MailText(int number);

// A message that cannot be sent as it stands (Validate).
class EMessageError : public platform::Exception {
 public:
  using platform::Exception::Exception;
  explicit EMessageError(int number) : platform::Exception(MailText(number)) {}
};

// A message text the decoder cannot read.
class EMessageParserError : public platform::Exception {
 public:
  using platform::Exception::Exception;
  explicit EMessageParserError(int number) : platform::Exception(MailText(number)) {}
};

}  // namespace mail
