// TLS for the socket component: one client connection of OpenSSL over the
// component's own non-blocking socket. The channel never waits: every call
// does what it can at once and says what it needs next (readable, writable),
// so the socket's pumped poll() wait stays the only place that waits, and
// time limits, Cancel and the hostile-server bounds hold for TLS as for
// plain text. Its bytes go through the sockets gate like all others.
//
// The certificate check: TLS 1.2 or newer; the chain against the system's
// store and an optional CA file; the host name (or address) against the
// certificate's names; SNI sent for a host name. A certificate that fails
// the check still lets the handshake finish, so its details can be shown;
// the socket then decides whether a trusted fingerprint accepts it, before
// a byte of the dialogue is sent.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace transport {

// How a protocol client protects its connection.
enum TSecurity { secNone, secStartTLS, secTLS };

// What the last server showed of itself; all empty before any handshake.
struct TPeerCertificate {
  std::string Subject;     // "CN=mail.example.org,O=Example"
  std::string Issuer;
  std::string ValidFrom;   // "2026-12-12 20:39:00 UTC"
  std::string ValidUntil;
  std::string Fingerprint; // SHA-256 of the certificate, "AB:CD:..."
  bool Empty() const { return Fingerprint.empty(); }
};

// A fingerprint as the user may have typed it (any case, with or without
// colons or blanks) in the form "AB:CD:...", or "" when it is not one.
std::string NormalizeFingerprint(const std::string& text);
// True when fingerprint is among trusted (each in any accepted spelling).
bool IsTrustedFingerprint(const std::string& fingerprint, const std::vector<std::string>& trusted);

struct TlsContext;

class TTlsChannel {
 public:
  // What a call achieved: Done, or what it needs before it can go on;
  // Closed when the server ended the connection; Failed with ErrorText()
  // or SocketError() saying why.
  enum class Step { Done, WantRead, WantWrite, Closed, Failed };

  TTlsChannel();
  ~TTlsChannel();
  TTlsChannel(const TTlsChannel&) = delete;
  TTlsChannel& operator=(const TTlsChannel&) = delete;

  // Prepares the client for the connected socket fd and the host the user
  // named (a name or a numeric address). "" when ready, else what failed.
  std::string Setup(int fd, const std::string& host, const std::string& ca_file);

  Step Handshake();
  Step Read(char* buffer, size_t length, size_t& got);
  Step Write(const char* data, size_t length, size_t& put);
  // True when decrypted bytes wait inside the channel, which poll() cannot see.
  bool HasPending() const;
  // Says goodbye to the server (close_notify) when the channel is still in
  // order; never waits, never raises.
  void Shutdown() noexcept;

  // After a Failed step: the library's reason ("wrong version number"),
  // and the Windows Sockets number of a failed receive or send (0: none).
  const std::string& ErrorText() const { return error_text_; }
  int SocketError() const { return socket_error_; }
  // The server closed the connection (during the handshake, say).
  bool SawEndOfStream() const { return eof_; }
  // What the sockets gate raised inside a call of the library, to be
  // raised again by the caller (the library cannot pass exceptions on).
  std::exception_ptr TakeGateFailure();

  // After the handshake: the certificate and, when the check failed, why
  // ("" when it passed).
  TPeerCertificate Certificate() const;
  const std::string& VerifyFailure() const { return verify_failure_; }

  // Used by the library's callbacks.
  int SocketRead(char* buffer, int length, bool& retry);
  int SocketWrite(const char* data, int length, bool& retry);
  void NoteVerifyError(int error);

 private:
  Step Result(int ret);

  std::unique_ptr<TlsContext> ctx_;
  int fd_ = -1;
  std::string host_;
  bool host_is_address_ = false;
  bool failed_ = false;
  bool eof_ = false;
  int socket_error_ = 0;
  int verify_error_ = 0;
  std::string verify_failure_;
  std::string error_text_;
  std::exception_ptr gate_failure_;
};

}  // namespace transport
