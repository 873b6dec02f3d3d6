// The options dialog's "Test" of a server: connect as the program will,
// negotiate the security, log in, and log out again. It waits as every
// client wait does, with the message pump running, so the window stays
// usable while a slow server is tried.
#pragma once

#include <string>

#include "settings/server_access.h"
#include "transport/tls.h"

namespace settings {

struct TServerCheck {
  bool ok = false;
  // In plain words: what worked, or exactly what failed and why.
  std::string text;
  // The certificate was refused; certificate then says what it was, so the
  // user can look at it and trust exactly it for this server.
  bool untrusted = false;
  transport::TPeerCertificate certificate;
};

// Never raises. timeout_seconds is the limit for each wait.
TServerCheck CheckServer(TProtocol protocol, const TServerAccess& access, int timeout_seconds);

// The certificate as the dialog shows it before the user trusts it.
std::string DescribeCertificate(const transport::TPeerCertificate& certificate);

}  // namespace settings
