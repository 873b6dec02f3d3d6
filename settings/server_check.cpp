/*
 * Runs a one-off connection test against an SMTP or POP3 server with the saved access values and
 * turns the outcome into a TServerCheck. CheckServer builds the matching client, Prepare copies
 * the shared fields into it, and Try runs the connect. Try then records the peer certificate and
 * closes the client whatever happened.
 */
#include "settings/server_check.h"

#include <exception>

#include "transport/errors.h"
#include "transport/remote_pop.h"
#include "transport/smtp.h"

namespace settings {

namespace {

void Prepare(transport::TmsMailBase& client, const TServerAccess& access, int timeout_seconds) {
  client.SetWinsockLoaded(true);
  client.Server = access.server;
  client.Security = access.security;
  client.TrustedCertificates = access.trusted;
  client.SetTimeOut(timeout_seconds);
}

std::string Success(TProtocol protocol, const TServerAccess& access) {
  // For example, a STARTTLS SMTP test with a user gives "The SMTP server answered, the connection
  // was secured with STARTTLS, and <user> logged in.".
  std::string text = std::string("The ") + (protocol == TProtocol::Smtp ? "SMTP" : "POP3") + " server answered";
  if (access.security == transport::secStartTLS) text += ", the connection was secured with STARTTLS";
  if (access.security == transport::secTLS) text += ", the connection was secured with SSL/TLS";
  if (!access.user.empty()) text += ", and " + access.user + " logged in";
  return text + ".";
}

// Runs the dialogue; the client's Disconnect is called on every path, and a
// failure of it after a successful login is no failure of the test.
template <class Client, class Run>
TServerCheck Try(Client& client, TProtocol protocol, const TServerAccess& access, Run run) {
  TServerCheck check;
  try {
    run();
    check.ok = true;
    check.text = Success(protocol, access);
  } catch (const transport::ECertificateError& e) {
    check.untrusted = true;
    check.text = e.what();
  } catch (const std::exception& e) {
    check.text = e.what();
  }
  // Read before Disconnect and Close, so the certificate from the attempt is still available; this
  // also happens after a failure.
  check.certificate = client.PeerCertificate();
  try {
    client.Disconnect();
  } catch (const std::exception&) {
  }
  try {
    client.Close();
  } catch (const std::exception&) {
  }
  // The prefix is added only after the cleanup, so it also covers an exception text left empty.
  if (!check.ok) check.text = "The test failed: " + check.text;
  return check;
}

}  // namespace

TServerCheck CheckServer(TProtocol protocol, const TServerAccess& access, int timeout_seconds) {
  if (protocol == TProtocol::Smtp) {
    transport::TmsSMTP smtp;
    Prepare(smtp, access, timeout_seconds);
    smtp.UserName = access.user;
    smtp.Password = access.password;
    return Try(smtp, protocol, access, [&] { smtp.Connect(); });
  }
  transport::TmsRemotePOP pop;
  // Set before Prepare; the SMTP client is given no default port here.
  pop.DefaultPort = 110;
  Prepare(pop, access, timeout_seconds);
  pop.UserName = access.user;
  pop.Password = access.password;
  return Try(pop, protocol, access, [&] { pop.Connect(); });
}

std::string DescribeCertificate(const transport::TPeerCertificate& c) {
  return "Subject: " + c.Subject + "\nIssuer: " + c.Issuer + "\nValid from: " + c.ValidFrom +
         "\nValid until: " + c.ValidUntil + "\nFingerprint SHA-256: " + c.Fingerprint;
}

}  // namespace settings
