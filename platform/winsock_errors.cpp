/*
 * Turns numbers into the texts users see, and maps POSIX and getaddrinfo failures onto Windows
 * Sockets numbers. Two constant tables pair numbers with texts: one for the gate's own messages
 * and one for the socket errors, and each is checked at compile time for repeated numbers.
 * WinsockText searches the socket table first and puts the bracketed number before those texts; it
 * then searches the gate table, whose texts stay bare. WsaFromErrno and WsaFromAddrInfo fold
 * several system codes into one number where the enum has just one.
 */
#include "platform/winsock_errors.h"

#include <netdb.h>

#include <cerrno>

#include "platform/messages.h"

namespace platform {
namespace {

constexpr NumberedText kGateTexts[] = {
    {kErrFunctionNotFound, "Function %s not found"},
    {kErrWinsockNotLoaded, "Winsock is not loaded"},
    {kErrWinsockNotFound, "Winsock not found"},
};
// UniqueNumbers must hold at compile time, so a number listed twice stops the build instead of
// making the lookup by number ambiguous.
static_assert(UniqueNumbers(kGateTexts));

// Shown behind their number in brackets (see WinsockText).
constexpr NumberedText kSocketTexts[] = {
    {kWsaNoError, "No Error"},
    {kWsaIntr, "Interrupted function call"},
    {kWsaBadF, "Bad file number"},
    {kWsaAccess, "Permission denied."},
    {kWsaFault, "Bad address"},
    {kWsaInval, "Invalid argument"},
    {kWsaMFile, "Too many open files"},
    {kWsaWouldBlock, "Resource temporarily not available"},
    {kWsaInProgress, "Operation now in progress"},
    {kWsaAlready, "Operation already in progress"},
    {kWsaNotSock, "Socket operation on non-socket"},
    {kWsaDestAddrReq, "Destination address required"},
    {kWsaMsgSize, "Message too long"},
    {kWsaProtoType, "Protocol wrong type for socket"},
    {kWsaNoProtoOpt, "Bad protocol option"},
    {kWsaProtoNoSupport, "Protocol not supported"},
    {kWsaSocktNoSupport, "Socket type not supported"},
    {kWsaOpNotSupp, "Operation not supported"},
    {kWsaPfNoSupport, "Protocol family not supported"},
    {kWsaAfNoSupport, "Address family not supported by protocol family"},
    {kWsaAddrInUse, "Address already in use"},
    {kWsaAddrNotAvail, "Cannot assign requested address"},
    {kWsaNetDown, "Network is down"},
    {kWsaNetUnreach, "Network is unreachable"},
    {kWsaNetReset, "Network dropped connection or reset"},
    {kWsaConnAborted, "Software caused connection abort"},
    {kWsaConnReset, "Connection reset by peer"},
    {kWsaNoBufs, "No buffer space available"},
    {kWsaIsConn, "Socket is already connected"},
    {kWsaNotConn, "Socket is not connected"},
    {kWsaShutdown, "Can't send after socket shutdown"},
    {kWsaTooManyRefs, "Too many references, can't splice"},
    {kWsaTimedOut, "Connection timed out"},
    {kWsaConnRefused, "Connection refused"},
    {kWsaLoop, "Too many levels of symbolic links"},
    {kWsaNameTooLong, "File name too long"},
    {kWsaHostDown, "Host is down"},
    {kWsaHostUnreach, "No Route to Host"},
    {kWsaNotEmpty, "Directory not empty"},
    {kWsaProcLim, "Too many processes"},
    {kWsaUsers, "Too many users"},
    {kWsaDQuot, "Disc Quota Exceeded"},
    {kWsaStale, "Stale NFS file handle"},
    {kWsaRemote, "Too many levels of remote in path"},
    {kWsaSysNotReady, "Network subsystem is unavailable"},
    {kWsaVerNotSupported, "WINSOCK DLL Version out of range"},
    {kWsaNotInitialised, "Successful WSAStartup() not yet performed"},
    {kWsaDiscon, "Graceful shutdown in progress"},
    {kWsaHostNotFound, "Host not found"},
    {kWsaTryAgain, "Non-Authoritative Host not found"},
    {kWsaNoRecovery, "Non-Recoverable errors: FORMERR, REFUSED, NOTIMP"},
    {kWsaNoData, "Valid name, no data record of requested type"},
};
static_assert(UniqueNumbers(kSocketTexts));

}  // namespace

std::optional<std::string> WinsockText(int number) {
  if (auto text = FindText(kSocketTexts, number)) {
    // kWsaNoError reads as 0, so 10000 yields "[0] No Error" while 10061 yields "[10061]
    // Connection refused".
    const int shown = number == kWsaNoError ? 0 : number;
    return "[" + std::to_string(shown) + "] " + std::string(*text);
  }
  // Gate numbers get no bracket: 57011 yields "Winsock is not loaded". A number in neither table
  // yields nothing, and the caller must supply its own text.
  if (auto text = FindText(kGateTexts, number)) return std::string(*text);
  return std::nullopt;
}

int WsaFromErrno(int err) {
  switch (err) {
    // 0 stays 0 so that a success passes through unchanged. Several errno values share one number
    // below, and any errno not listed falls to the default, 10022.
    case 0: return 0;
    case EINTR: return kWsaIntr;
    case EBADF: return kWsaBadF;
    // EACCES and EPERM both read as 10013, because the enum has a single permission number.
    case EACCES:
    case EPERM: return kWsaAccess;
    case EFAULT: return kWsaFault;
    case EINVAL: return kWsaInval;
    case EMFILE:
    case ENFILE: return kWsaMFile;
    case EAGAIN: return kWsaWouldBlock;
    case EINPROGRESS: return kWsaInProgress;
    case EALREADY: return kWsaAlready;
    case ENOTSOCK: return kWsaNotSock;
    case EDESTADDRREQ: return kWsaDestAddrReq;
    case EMSGSIZE: return kWsaMsgSize;
    case EPROTOTYPE: return kWsaProtoType;
    case ENOPROTOOPT: return kWsaNoProtoOpt;
    case EPROTONOSUPPORT: return kWsaProtoNoSupport;
    case ESOCKTNOSUPPORT: return kWsaSocktNoSupport;
    case EOPNOTSUPP: return kWsaOpNotSupp;
    case EPFNOSUPPORT: return kWsaPfNoSupport;
    case EAFNOSUPPORT: return kWsaAfNoSupport;
    case EADDRINUSE: return kWsaAddrInUse;
    case EADDRNOTAVAIL: return kWsaAddrNotAvail;
    case ENETDOWN: return kWsaNetDown;
    case ENETUNREACH: return kWsaNetUnreach;
    case ENETRESET: return kWsaNetReset;
    case ECONNABORTED: return kWsaConnAborted;
    // A write to a connection the peer has closed: the same situation as a
    // reset, and it must close our end too.
    case EPIPE:
    case ECONNRESET: return kWsaConnReset;
    // Out of memory is reported like exhausted buffers, as 10055.
    case ENOBUFS:
    case ENOMEM: return kWsaNoBufs;
    case EISCONN: return kWsaIsConn;
    case ENOTCONN: return kWsaNotConn;
    case ESHUTDOWN: return kWsaShutdown;
    case ETOOMANYREFS: return kWsaTooManyRefs;
    case ETIMEDOUT: return kWsaTimedOut;
    case ECONNREFUSED: return kWsaConnRefused;
    case ELOOP: return kWsaLoop;
    case ENAMETOOLONG: return kWsaNameTooLong;
    case EHOSTDOWN: return kWsaHostDown;
    case EHOSTUNREACH: return kWsaHostUnreach;
    case ENOTEMPTY: return kWsaNotEmpty;
    case EUSERS: return kWsaUsers;
    case EDQUOT: return kWsaDQuot;
    case ESTALE: return kWsaStale;
    case EREMOTE: return kWsaRemote;
    // An unlisted nonzero errno reads as an invalid argument rather than as no error, so a failure
    // does not look like success.
    default: return kWsaInval;
  }
}

int WsaFromAddrInfo(int gai_code, int sys_errno) {
  switch (gai_code) {
    case 0: return 0;
    case EAI_NONAME: return kWsaHostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA: return kWsaNoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return kWsaNoData;
#endif
    case EAI_AGAIN: return kWsaTryAgain;
    case EAI_FAIL: return kWsaNoRecovery;
    case EAI_MEMORY: return kWsaNoBufs;
    // EAI_SYSTEM carries its cause in errno, so the caller must capture errno right after
    // getaddrinfo. ECONNREFUSED, for example, gives 10061; without a saved errno the failure reads
    // as 11003.
    case EAI_SYSTEM: return sys_errno ? WsaFromErrno(sys_errno) : kWsaNoRecovery;
    // Any other code, such as an unknown service or family, reads as host not found, 11001.
    default: return kWsaHostNotFound;
  }
}

}  // namespace platform
