// How each program reaches its two servers: the security and login values of
// the Options key, and the certificates the user chose to trust.
//
// Security is stored as text ("None", "STARTTLS", "SSL/TLS"). Stores written
// before the choice existed have no such value, and a value nobody wrote
// ("Plain", a typo made with penwright-settings) is taken as "None" too, so
// such a store keeps the plain dialogue it always had.
//
// Trusted certificates live in one text value, "Trusted Certificates", one
// line per certificate: "host:port AB:CD:..." (host in small letters, the
// port as the connection will use it). One value rather than a value per
// server, because the store's value names are fixed words matched without
// regard to case, and a server name is neither; the line form is also easy
// to read and mend with penwright-settings. Keeping host:port with each
// fingerprint means a certificate trusted for the company's POP3 server is
// not accepted from any other server presenting it.
#pragma once

#include <string>
#include <vector>

#include "settings/registry.h"
#include "transport/tls.h"

namespace settings {

enum class TProtocol { Smtp, Pop3 };

// The stored text of a security, and back (absent or unknown: secNone).
const char* SecurityText(transport::TSecurity security);
transport::TSecurity SecurityFromText(const std::string& text);

// The server as its trusted certificates are filed: "host:port", the host
// in small letters, the port as written or else the one of the security
// (SMTP 25 / 587 / 465, POP3 110 / 110 / 995).
std::string ServerIdentity(TProtocol protocol, const std::string& server, transport::TSecurity security);

// The fingerprints stored for identity in the value's text.
std::vector<std::string> TrustedFor(const std::string& stored, const std::string& identity);
// The value's text with fingerprint trusted for identity (unchanged when it
// already is). Lines of other servers, and lines this code cannot read,
// are kept as they are.
std::string WithTrusted(const std::string& stored, const std::string& identity, const std::string& fingerprint);

// Everything a client needs to reach one server.
struct TServerAccess {
  std::string server;
  transport::TSecurity security = transport::secNone;
  std::string user;
  std::string password;
  std::vector<std::string> trusted;  // fingerprints for this server only
};

// Read from the Options key, which must be open in reg.
TServerAccess ReadSmtpAccess(TRegistry& reg);
TServerAccess ReadPop3Access(TRegistry& reg);

// Trusts fingerprint for the server from now on: opens the Options key and
// adds the line to what the store holds at this moment, so a certificate the
// other program trusted meanwhile stays trusted.
void TrustCertificate(TRegistry& reg, TProtocol protocol, const std::string& server, transport::TSecurity security,
                      const std::string& fingerprint);

}  // namespace settings
