// TagWinsock: the process-wide gate to the sockets interface.
//
// Nothing is loaded at run time on this system, but the gate keeps the rules
// callers can observe: it is either loaded or not (WinsockLoaded of a socket
// component switches it), GetProc hands out the calls we use by name, and a
// call made while it is not loaded raises EWinsockDLLError "Winsock is not
// loaded". Programs set WinsockLoaded = true on their components at start;
// tests do the same (or call Winsock().Load()).
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

// glibc may define htons as a macro; the function it stands for stays
// declared, and the gate needs the name for its own entry.
#ifdef htons
#undef htons
#endif

namespace platform {

class TagWinsock {
 public:
  TagWinsock() = default;
  ~TagWinsock() { Unload(); }
  TagWinsock(const TagWinsock&) = delete;
  TagWinsock& operator=(const TagWinsock&) = delete;

  bool IsLoaded() const { return handle_ > 32; }
  // Raises EWinsockDLLError "Winsock not found" when the system offers no
  // IPv4 stream sockets.
  void Load();
  void Unload() { handle_ = 0; }

  // The entry of that name. EWinsockDLLError "Winsock is not loaded" when
  // not loaded, "Function <name> not found" when we have no such call.
  void* GetProc(const std::string& name) const;

  // The calls the socket component makes, each resolved through GetProc at
  // every call. Errors are reported the sockets way: -1 and WSAGetLastError
  // (a Windows Sockets number, see winsock_errors.h).
  int WSAStartup(uint16_t version);
  int WSACleanup();
  int WSAGetLastError();
  int gethostname(char* name, int length);
  // Works loaded or not, like the original, but still needs the entry.
  uint32_t inet_addr(const char* text);
  uint16_t htons(uint16_t value);
  int socket(int family, int type, int protocol);
  int connect(int fd, uint32_t address, uint16_t port);
  ssize_t send(int fd, const void* data, size_t length);
  ssize_t recv(int fd, void* buffer, size_t length);
  int closesocket(int fd);

 private:
  void* Lookup(const std::string& name) const;
  uintptr_t handle_ = 0;
};

// The shared instance (created on first use, lives until the program ends).
TagWinsock& Winsock();

}  // namespace platform
