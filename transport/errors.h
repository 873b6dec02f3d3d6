// Exceptions of the mail transport and its numbered error texts.
//
// Numbers from 57000 are the transport's own; 10000-11004 are the Windows
// Sockets numbers, whose texts start with the number in square brackets (the
// users' documentation and support notes quote them that way). POSIX errno
// values and getaddrinfo codes are mapped onto those numbers so a refused
// connection reads "[10061] Connection refused" here as on the old systems.
#pragma once

#include <string>

#include "platform/exceptions.h"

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

// The sockets library is missing, not loaded, or lacks a function.
class EWinsockDLLError : public platform::Exception {
 public:
  using Exception::Exception;
};

// The transport's own message numbers.
enum : int {
  kErrTimedOut = 57000,
  kErrCanceled = 57001,
  kErrServerRequired = 57002,
  kErrWinsockVersion = 57003,
  kErrResolveHost = 57004,
  kErrServiceRequired = 57005,
  kErrNotConnected = 57008,
  kErrFunctionNotFound = 57010,
  kErrWinsockNotLoaded = 57011,
  kErrWinsockNotFound = 57012,
  // Limits that keep a hostile or broken server from exhausting memory, and
  // the guard against commands that would smuggle in a second command.
  kErrReplyLineTooLong = 57013,
  kErrAnswerTooLarge = 57014,
  kErrCommandLineBreak = 57015,
  kErrMailMessageRequired = 57102,
  kErrUserNameRequired = 57103,
  kErrPasswordRequired = 57104,
};

// Windows Sockets numbers the code raises by name.
enum : int {
  kWsaWouldBlock = 10035,
  kWsaConnReset = 10054,
  kWsaNotConn = 10057,
  kWsaTimedOut = 10060,
  kWsaConnRefused = 10061,
  kWsaHostNotFound = 11001,
};

// Puts the transport's texts into the program's message table. Idempotent
// and cheap; every raising path calls it first.
void RegisterTransportMessages();

// The table text for a number ("Error #n" when it has none).
std::string TransportText(int number);

// errno -> Windows Sockets number (0 stays 0).
int WsaFromErrno(int err);
// getaddrinfo result code (EAI_*) -> Windows Sockets number; sys_errno is
// consulted for EAI_SYSTEM.
int WsaFromAddrInfo(int gai_code, int sys_errno);

}  // namespace transport
