/*
 * Turns error numbers into texts. The transport's own numbers come from a compile-time table. Any
 * other number falls through to the Windows Sockets texts and then to a generic text. The second
 * overload fills the "%s" slots of that text in order from the given details.
 */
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
    {kErrTlsSetup, "The secure connection cannot be set up (%s)"},
    {kErrTlsFailed, "The secure connection to the server failed (%s)"},
    {kErrTlsClosedInHandshake, "The server closed the connection while the secure connection was being set up"},
    {kErrCertificateUntrusted, "The server's certificate is not trusted (%s). Fingerprint SHA-256 %s"},
    {kErrNoStartTls, "The server does not offer STARTTLS, so the connection cannot be secured"},
    {kErrNoStls, "The server does not offer STLS, so the connection cannot be secured"},
    {kErrNoLoginMethod, "The server offers no login this program knows (AUTH PLAIN or LOGIN)"},
    {kErrMessageTooLarge, "The message is larger than the server accepts (%s bytes; the limit is %s)"},
    {kErrMailMessageRequired, "MailMessage property must be assigned"},
    {kErrUserNameRequired, "UserName property is required"},
    {kErrPasswordRequired, "Password property is required"},
};
// Two entries with the same number would make the lookup ambiguous, so the build fails instead.
static_assert(platform::UniqueNumbers(kTransportTexts));

}  // namespace

std::string TransportText(int number) {
  // The own table is searched first, so its entries win over any Windows Sockets text with the
  // same number.
  if (auto text = platform::FindText(kTransportTexts, number)) return std::string(*text);
  if (auto text = platform::WinsockText(number)) return *text;
  return platform::MissingText(number);
}

std::string TransportText(int number, std::initializer_list<std::string> details) {
  std::string text = TransportText(number);
  size_t from = 0;
  for (const auto& detail : details) {
    const auto at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, detail);
    // The search resumes after the inserted detail, so a "%s" inside a detail is never replaced.
    // Extra details are ignored, and slots without a detail stay "%s". Example:
    // kErrMessageTooLarge with {"5000", "4000"} reads "(5000 bytes; the limit is 4000)".
    from = at + detail.size();
  }
  return text;
}

}  // namespace transport
