#include "transport/errors.h"

#include "platform/messages.h"

namespace transport {
namespace {

constexpr platform::NumberedText kTransportTexts[] = {
    {kErrTimedOut, "Operation timed out"},
    {kErrCanceled, "Operation has been canceled"},
    {kErrServerRequired, "Server property is required"},
    {kErrWinsockVersion, "Invalid Winsock version"},
    {kErrResolveHost, "Error resolving remote host"},
    {kErrServiceRequired, "Service name is required"},
    {kErrNotConnected, "You have to connect to the server first"},
    {kErrReplyLineTooLong, "Server reply line is longer than the allowed maximum"},
    {kErrAnswerTooLarge, "Server answer is larger than the allowed maximum"},
    {kErrCommandLineBreak, "A command may not contain CR, LF or NUL characters"},
    {kErrMailMessageRequired, "MailMessage property must be assigned"},
    {kErrUserNameRequired, "UserName property is required"},
    {kErrPasswordRequired, "Password property is required"},
};
static_assert(platform::UniqueNumbers(kTransportTexts));

}  // namespace

std::string TransportText(int number) {
  if (auto text = platform::FindText(kTransportTexts, number)) return std::string(*text);
  if (auto text = platform::WinsockText(number)) return *text;
  return platform::MissingText(number);
}

}  // namespace transport
