// Errors of the sockets gate, and the Windows Sockets numbers the suite
// reports network failures by.
//
// The numbers 10000-11004 are the Windows Sockets ones; their texts start
// with the number in square brackets, as the users' documentation and
// support notes quote them ("[10061] Connection refused"). POSIX errno values
// and getaddrinfo codes are mapped onto them, so a failure reads here as it
// did on the old systems.
#pragma once

#include <optional>
#include <string>

#include "platform/exceptions.h"

namespace platform {

// The sockets library is missing, not loaded, or lacks a function.
class EWinsockDLLError : public Exception {
 public:
  using Exception::Exception;
};

// The gate's own message numbers.
enum : int {
  kErrFunctionNotFound = 57010,
  kErrWinsockNotLoaded = 57011,
  kErrWinsockNotFound = 57012,
};

// Windows Sockets numbers. kWsaNoError is the base of the range and reads
// as number 0.
enum : int {
  kWsaNoError = 10000,
  kWsaIntr = 10004,
  kWsaBadF = 10009,
  kWsaAccess = 10013,
  kWsaFault = 10014,
  kWsaInval = 10022,
  kWsaMFile = 10024,
  kWsaWouldBlock = 10035,
  kWsaInProgress = 10036,
  kWsaAlready = 10037,
  kWsaNotSock = 10038,
  kWsaDestAddrReq = 10039,
  kWsaMsgSize = 10040,
  kWsaProtoType = 10041,
  kWsaNoProtoOpt = 10042,
  kWsaProtoNoSupport = 10043,
  kWsaSocktNoSupport = 10044,
  kWsaOpNotSupp = 10045,
  kWsaPfNoSupport = 10046,
  kWsaAfNoSupport = 10047,
  kWsaAddrInUse = 10048,
  kWsaAddrNotAvail = 10049,
  kWsaNetDown = 10050,
  kWsaNetUnreach = 10051,
  kWsaNetReset = 10052,
  kWsaConnAborted = 10053,
  kWsaConnReset = 10054,
  kWsaNoBufs = 10055,
  kWsaIsConn = 10056,
  kWsaNotConn = 10057,
  kWsaShutdown = 10058,
  kWsaTooManyRefs = 10059,
  kWsaTimedOut = 10060,
  kWsaConnRefused = 10061,
  kWsaLoop = 10062,
  kWsaNameTooLong = 10063,
  kWsaHostDown = 10064,
  kWsaHostUnreach = 10065,
  kWsaNotEmpty = 10066,
  kWsaProcLim = 10067,
  kWsaUsers = 10068,
  kWsaDQuot = 10069,
  kWsaStale = 10070,
  kWsaRemote = 10071,
  kWsaSysNotReady = 10091,
  kWsaVerNotSupported = 10092,
  kWsaNotInitialised = 10093,
  kWsaDiscon = 10094,
  kWsaHostNotFound = 11001,
  kWsaTryAgain = 11002,
  kWsaNoRecovery = 11003,
  kWsaNoData = 11004,
};

// The text of a Windows Sockets number or of one of the gate's numbers;
// nothing for any other number.
std::optional<std::string> WinsockText(int number);

// errno -> Windows Sockets number (0 stays 0).
int WsaFromErrno(int err);
// getaddrinfo result code (EAI_*) -> Windows Sockets number; sys_errno is
// consulted for EAI_SYSTEM.
int WsaFromAddrInfo(int gai_code, int sys_errno);

}  // namespace platform
