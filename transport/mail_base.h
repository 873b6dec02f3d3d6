// TmsMailBase: the base of the protocol clients. Connect opens the socket and
// logs in; Disconnect logs out and closes. Both do nothing when there is
// nothing to do, so an owner can call Disconnect after any failure.
//
// Security says how the connection is protected: secNone (plain text, the
// dialogue as it always was), secStartTLS (the protocol's own upgrade before
// the login, never a fall back to plain text) or secTLS (TLS from the first
// byte). The server's certificate is checked against the system's store and
// CAFile; one that fails the check is still accepted when its SHA-256
// fingerprint ("AB:CD:...") is in TrustedCertificates. PeerCertificate()
// shows the last server's certificate, also after a failed check.
//
// When Server names no port, the port is that of the security: the
// client's secure service (SecureService), else ServiceName and DefaultPort.
#pragma once

#include <string>
#include <vector>

#include "transport/socket.h"
#include "transport/tls.h"

namespace transport {

class TmsMailBase : public TagSocket {
 public:
  TSecurity Security = secNone;
  std::vector<std::string> TrustedCertificates;
  std::string CAFile;

  void Connect();
  void Disconnect();
  const TPeerCertificate& PeerCertificate() const { return peer_certificate_; }

 protected:
  virtual void Login() = 0;
  virtual void Logout() = 0;

  // ConnectToServer, then at once the handshake when Security is secTLS.
  void ConnectAndSecure();
  // The handshake and certificate check over the open connection.
  void NegotiateTls() { StartTls(TrustedCertificates, CAFile); }

  struct TServicePort {
    const char* service;
    uint16_t port;
  };
  // The service and port for a Security other than secNone.
  virtual TServicePort SecureService(TSecurity security) const = 0;
  std::string PortService() const override;
  uint16_t FallbackPort() const override;
};

}  // namespace transport
