// Exceptions of the mail transport and its numbered error texts.
//
// Numbers from 57000 are the transport's own. Network failures are reported
// by the Windows Sockets numbers of platform/winsock_errors.h ("[10061]
// Connection refused"); the transport raises them under the names below.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/exceptions.h"
#include "platform/winsock_errors.h"

namespace transport {

// Network failures and the transport's own numbered errors.
class ESocketError : public platform::Exception {
 public:
  using Exception::Exception;
};

// The server answered a command negatively; the message is its reply line.
class EServerError : public platform::Exception {
 public:
  using Exception::Exception;
};

// A wait ended because Cancel was called.
class ECanceledError : public platform::Exception {
 public:
  using Exception::Exception;
};

// A wait ended because its time limit ran out.
class ETimedOutError : public platform::Exception {
 public:
  using Exception::Exception;
};

// The server's certificate failed the check (untrusted issuer, self-signed,
// expired, issued for another name) and its fingerprint is not among the
// trusted ones. The text names the reason and the fingerprint; the
// fingerprint is what the user may choose to trust for that server.
class ECertificateError : public ESocketError {
 public:
  ECertificateError(const std::string& text, std::string fingerprint)
      : ESocketError(text), fingerprint_(std::move(fingerprint)) {}
  const std::string& Fingerprint() const { return fingerprint_; }

 private:
  std::string fingerprint_;
};

// The sockets gate refused a call (platform/winsock.h); transport
// operations pass it on as it is.
using platform::EWinsockDLLError;

// The transport's own message numbers.
enum : int {
  kErrTimedOut = 57000,
  kErrCanceled = 57001,
  kErrServerRequired = 57002,
  kErrWinsockVersion = 57003,
  kErrResolveHost = 57004,
  kErrServiceRequired = 57005,
  kErrNotConnected = 57008,
  // Limits that keep a hostile or broken server from exhausting memory, and
  // the guard against commands that would smuggle in a second command.
  kErrReplyLineTooLong = 57013,
  kErrAnswerTooLarge = 57014,
  kErrCommandLineBreak = 57015,
  // TLS and the extended dialogues; "%s" marks where a detail goes.
  kErrTlsSetup = 57020,
  kErrTlsFailed = 57021,
  kErrTlsClosedInHandshake = 57022,
  kErrCertificateUntrusted = 57023,
  kErrNoStartTls = 57024,
  kErrNoStls = 57025,
  kErrNoLoginMethod = 57026,
  kErrMessageTooLarge = 57027,
  kErrMailMessageRequired = 57102,
  kErrUserNameRequired = 57103,
  kErrPasswordRequired = 57104,
};

// Windows Sockets numbers the transport raises by name, and the mappings
// onto them.
using platform::kWsaConnRefused;
using platform::kWsaConnReset;
using platform::kWsaHostNotFound;
using platform::kWsaNotConn;
using platform::kWsaTimedOut;
using platform::kWsaWouldBlock;
using platform::WsaFromAddrInfo;
using platform::WsaFromErrno;

// The text of any number the transport raises: its own, a Windows Sockets
// number or one of the sockets gate's ("Error #n" when none has a text).
std::string TransportText(int number);
// The text of number with each "%s" replaced by the next of details.
std::string TransportText(int number, std::initializer_list<std::string> details);

}  // namespace transport
