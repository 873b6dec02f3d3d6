/*
 * Turns the stored security text, server name and trusted-certificate lines into a TServerAccess
 * for each protocol, and adds a newly trusted fingerprint back to the store. ServerIdentity gives
 * the "host:port" key under which fingerprints are filed. TrustedFor and WithTrusted read and
 * extend the line-per-certificate text. ReadAccess and TrustCertificate both derive that key from
 * the same server and security values, so a fingerprint written by one is found by the other.
 */
#include "settings/server_access.h"

#include <cctype>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/text.h"
#include "settings/passwords.h"
#include "settings/schema.h"

namespace settings {

namespace {

struct TSecurityName {
  transport::TSecurity security;
  const char* text;
};
// Used in both directions; the first entry whose security or text matches wins.
constexpr TSecurityName kSecurityNames[] = {
    {transport::secNone, "None"},
    {transport::secStartTLS, "STARTTLS"},
    {transport::secTLS, "SSL/TLS"},
};

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// For example SMTP with secStartTLS gives 587, and POP3 with secStartTLS gives 110, the same as
// with no security.
int DefaultPort(TProtocol protocol, transport::TSecurity security) {
  if (protocol == TProtocol::Smtp)
    return security == transport::secTLS ? 465 : security == transport::secStartTLS ? 587 : 25;
  return security == transport::secTLS ? 995 : 110;
}

// A line of the stored value split into server and fingerprint; false for
// a line that is no such pair.
bool SplitLine(const std::string& line, std::string& identity, std::string& fingerprint) {
  // The pair is split at the first blank or tab, so any later blanks stay in the fingerprint; an
  // empty or all-blank line fails here.
  const std::string text = Trim(line);
  const auto blank = text.find_first_of(" \t");
  if (blank == std::string::npos) return false;
  identity = Lower(text.substr(0, blank));
  fingerprint = Trim(text.substr(blank + 1));
  return !identity.empty() && !fingerprint.empty();
}

}  // namespace

const char* SecurityText(transport::TSecurity security) {
  for (const auto& n : kSecurityNames)
    if (n.security == security) return n.text;
  // A security with no entry in the table is stored as "None".
  return "None";
}

transport::TSecurity SecurityFromText(const std::string& text) {
  for (const auto& n : kSecurityNames)
    if (platform::SameTextAscii(Trim(text), n.text)) return n.security;
  return transport::secNone;
}

// The host and port are split as the socket splits them, so the identity
// names the server the connection really reaches.
std::string ServerIdentity(TProtocol protocol, const std::string& server, transport::TSecurity security) {
  const auto colon = server.find(':');
  // With no colon, substr takes the whole string as the host; only the host is trimmed and
  // lowered.
  const std::string host = Lower(Trim(server.substr(0, colon)));
  int port = 0;
  if (colon != std::string::npos) {
    try {
      // The number is cut to 16 bits, so 70000 becomes 4464; a port that is not a number is
      // treated like no port.
      port = platform::StrToInt(server.substr(colon + 1)) & 0xffff;
    } catch (const platform::EConvertError&) {
      port = 0;
    }
  }
  // An explicit ":0" also falls back, so "Mail.Example.org:0" under POP3 with secTLS gives
  // "mail.example.org:995".
  if (port == 0) port = DefaultPort(protocol, security);
  return host + ":" + std::to_string(port);
}

std::vector<std::string> TrustedFor(const std::string& stored, const std::string& identity) {
  std::vector<std::string> out;
  std::istringstream lines(stored);
  std::string line, id, fingerprint;
  const std::string wanted = Lower(identity);
  while (std::getline(lines, line))
    if (SplitLine(line, id, fingerprint) && id == wanted) out.push_back(fingerprint);
  return out;
}

std::string WithTrusted(const std::string& stored, const std::string& identity, const std::string& fingerprint) {
  const std::string normal = transport::NormalizeFingerprint(fingerprint);
  // A fingerprint that normalizes to nothing is never added.
  if (normal.empty()) return stored;
  // Old entries are normalized before comparing, so a stored fingerprint written differently still
  // counts as a duplicate.
  for (const auto& known : TrustedFor(stored, identity))
    if (transport::NormalizeFingerprint(known) == normal) return stored;
  std::string out = stored;
  // A final line lacking its newline gets one, so the new line never joins onto it.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out + Lower(identity) + " " + normal + "\n";
}

namespace {

// The stored values that describe one protocol's server.
struct TAccessValues {
  TProtocol protocol;
  TText server, security, user, password;
};

TServerAccess ReadAccess(TRegistry& reg, const TAccessValues& v) {
  TServerAccess a;
  a.server = Read(reg, v.server);
  a.security = SecurityFromText(Read(reg, v.security));
  a.user = Read(reg, v.user);
  a.password = ReadPassword(reg, v.password);
  // The security is read before the identity is built, because the default port in the identity
  // depends on it.
  a.trusted = TrustedFor(Read(reg, options::kTrustedCertificates), ServerIdentity(v.protocol, a.server, a.security));
  return a;
}

}  // namespace

TServerAccess ReadSmtpAccess(TRegistry& reg) {
  return ReadAccess(reg, {TProtocol::Smtp, options::kSmtpServer, options::kSmtpSecurity, options::kSmtpUsername,
                          options::kSmtpPassword});
}

TServerAccess ReadPop3Access(TRegistry& reg) {
  return ReadAccess(reg, {TProtocol::Pop3, options::kPop3Server, options::kPop3Security, options::kPop3Username,
                          options::kPop3Password});
}

void TrustCertificate(TRegistry& reg, TProtocol protocol, const std::string& server, transport::TSecurity security,
                      const std::string& fingerprint) {
  // The key is created if absent, and the value is read afresh after opening, so this call needs
  // no open key.
  reg.OpenKey(kOptionsKey, true);
  const std::string stored = Read(reg, options::kTrustedCertificates);
  const std::string now = WithTrusted(stored, ServerIdentity(protocol, server, security), fingerprint);
  // The store is left untouched when the fingerprint was already trusted.
  if (now != stored) Write(reg, options::kTrustedCertificates, now);
}

}  // namespace settings
