/*
 * Serves the sockets calls the suite makes by name from a fixed table of POSIX-backed functions,
 * behind a gate that must be loaded first. Each TagWinsock wrapper asks GetProc for its entry;
 * GetProc refuses when the gate is not loaded and otherwise looks the name up in Table. As then
 * casts the stored pointer back to the wrapper's function type, and the wrapper calls it. Failures
 * return -1 and leave a Windows Sockets number in a per-thread last error, which WSAGetLastError
 * reads back. Load probes once for IPv4 stream sockets, and Winsock() hands out the one shared
 * gate.
 */
#include "platform/winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/messages.h"
#include "platform/winsock_errors.h"

namespace platform {
namespace {

// The last error of a call made through the gate, as the sockets library
// keeps it per thread.
thread_local int last_error = 0;

// Every failing call goes through here. The errno becomes its Windows Sockets number for the
// calling thread only (ECONNREFUSED leaves 10061), and -1 is the failure result that callers test
// for.
int Fail(int err) {
  last_error = WsaFromErrno(err);
  return -1;
}

// The low byte of the requested version is its major number: 0x0101 passes and returns 0, while
// 0x0000 returns kWsaVerNotSupported (10092) without touching last_error.
int StartupImpl(uint16_t version) {
  // Version 1.1 or anything newer that the callers ask for is served.
  return (version & 0xff) >= 1 ? 0 : kWsaVerNotSupported;
}
int CleanupImpl() { return 0; }
int LastErrorImpl() { return last_error; }
int HostNameImpl(char* name, int length) {
  if (::gethostname(name, static_cast<size_t>(length)) != 0) return Fail(errno);
  name[length - 1] = '\0';
  return 0;
}
uint32_t InetAddrImpl(const char* text) { return ::inet_addr(text); }
uint16_t HtonsImpl(uint16_t v) { return htons(v); }

int SocketImpl(int family, int type, int protocol) {
  // Every socket is non-blocking, so connect, send and recv report would-block (10035) instead of
  // waiting. Close-on-exec keeps the descriptor out of programs started from this process.
  int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) return Fail(errno);
  // Commands are small and answered one by one: waiting to coalesce them
  // only adds round-trip delay.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

int ConnectImpl(int fd, uint32_t address, uint16_t port) {
  // Address and port are stored unconverted, so the caller must pass both in network order, as
  // inet_addr and htons return them.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = port;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    // A non-blocking connect in progress is the "would block" of the
    // sockets interface.
    return Fail(errno == EINPROGRESS ? EAGAIN : errno);
  }
  return 0;
}

ssize_t SendImpl(int fd, const void* data, size_t length) {
  // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, reported as 10054, instead of a signal
  // that would end the process. EWOULDBLOCK is folded into EAGAIN so that it maps to 10035 even
  // where the two differ.
  ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
  if (n < 0) return Fail(errno == EWOULDBLOCK ? EAGAIN : errno);
  return n;
}

ssize_t RecvImpl(int fd, void* buffer, size_t length) {
  ssize_t n = ::recv(fd, buffer, length, 0);
  if (n < 0) return Fail(errno == EWOULDBLOCK ? EAGAIN : errno);
  return n;
}

int CloseImpl(int fd) { return ::close(fd) == 0 ? 0 : Fail(errno); }

// The keys are the names GetProc accepts. A wrapper casts each pointer back, so an entry's
// function must have exactly that wrapper's signature; a new call needs both an entry here and a
// wrapper.
const std::map<std::string, void*>& Table() {
  static const std::map<std::string, void*> table = {
      {"WSAStartup", reinterpret_cast<void*>(&StartupImpl)},
      {"WSACleanup", reinterpret_cast<void*>(&CleanupImpl)},
      {"WSAGetLastError", reinterpret_cast<void*>(&LastErrorImpl)},
      {"gethostname", reinterpret_cast<void*>(&HostNameImpl)},
      {"inet_addr", reinterpret_cast<void*>(&InetAddrImpl)},
      {"htons", reinterpret_cast<void*>(&HtonsImpl)},
      {"socket", reinterpret_cast<void*>(&SocketImpl)},
      {"connect", reinterpret_cast<void*>(&ConnectImpl)},
      {"send", reinterpret_cast<void*>(&SendImpl)},
      {"recv", reinterpret_cast<void*>(&RecvImpl)},
      {"closesocket", reinterpret_cast<void*>(&CloseImpl)},
  };
  return table;
}

template <typename F>
F As(void* p) {
  return reinterpret_cast<F>(p);
}

std::string Text(int number) { return WinsockText(number).value_or(MissingText(number)); }

// Only the first "%s" is replaced: "Function %s not found" with "bind" gives "Function bind not
// found".
std::string FormatName(const std::string& pattern, const std::string& name) {
  std::string text = pattern;
  auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

void TagWinsock::Load() {
  if (IsLoaded()) return;
  int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) throw EWinsockDLLError(Text(kErrWinsockNotFound));
  ::close(probe);
  handle_ = 0x1000;  // any value above 32 counts as a loaded module
}

void* TagWinsock::Lookup(const std::string& name) const {
  auto it = Table().find(name);
  if (it == Table().end())
    throw EWinsockDLLError(FormatName(Text(kErrFunctionNotFound), name));
  return it->second;
}

void* TagWinsock::GetProc(const std::string& name) const {
  if (!IsLoaded()) throw EWinsockDLLError(Text(kErrWinsockNotLoaded));
  return Lookup(name);
}

int TagWinsock::WSAStartup(uint16_t version) {
  return As<int (*)(uint16_t)>(GetProc("WSAStartup"))(version);
}
int TagWinsock::WSACleanup() { return As<int (*)()>(GetProc("WSACleanup"))(); }
int TagWinsock::WSAGetLastError() { return As<int (*)()>(GetProc("WSAGetLastError"))(); }
int TagWinsock::gethostname(char* name, int length) {
  return As<int (*)(char*, int)>(GetProc("gethostname"))(name, length);
}
uint32_t TagWinsock::inet_addr(const char* text) {
  return As<uint32_t (*)(const char*)>(Lookup("inet_addr"))(text);
}
uint16_t TagWinsock::htons(uint16_t value) {
  return As<uint16_t (*)(uint16_t)>(GetProc("htons"))(value);
}
int TagWinsock::socket(int family, int type, int protocol) {
  return As<int (*)(int, int, int)>(GetProc("socket"))(family, type, protocol);
}
int TagWinsock::connect(int fd, uint32_t address, uint16_t port) {
  return As<int (*)(int, uint32_t, uint16_t)>(GetProc("connect"))(fd, address, port);
}
ssize_t TagWinsock::send(int fd, const void* data, size_t length) {
  return As<ssize_t (*)(int, const void*, size_t)>(GetProc("send"))(fd, data, length);
}
ssize_t TagWinsock::recv(int fd, void* buffer, size_t length) {
  return As<ssize_t (*)(int, void*, size_t)>(GetProc("recv"))(fd, buffer, length);
}
int TagWinsock::closesocket(int fd) { return As<int (*)(int)>(GetProc("closesocket"))(fd); }

TagWinsock& Winsock() {
  static TagWinsock instance;
  return instance;
}

}  // namespace platform
