/*
 * Connect runs Open and then Login; Disconnect runs Logout and then Close. Each returns at once
 * when already in the wanted state. With any security other than secNone, the port comes from the
 * subclass's SecureService.
 */
#include "transport/mail_base.h"

namespace transport {

void TmsMailBase::Connect() {
  if (Connected()) return;
  Open();
  Login();
}

void TmsMailBase::Disconnect() {
  if (!Connected()) return;
  Logout();
  Close();
}

void TmsMailBase::ConnectAndSecure() {
  ConnectToServer();
  if (Security == secTLS) NegotiateTls();
}

std::string TmsMailBase::PortService() const {
  return Security == secNone ? TagSocket::PortService() : SecureService(Security).service;
}

uint16_t TmsMailBase::FallbackPort() const {
  return Security == secNone ? TagSocket::FallbackPort() : SecureService(Security).port;
}

}  // namespace transport
