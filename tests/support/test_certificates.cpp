#include "support/test_certificates.h"

#include <stdexcept>

#include "support/mail_servers.h"

namespace testsupport {
namespace {

const char* const kOpenSsl = "/usr/bin/openssl";
// -nodes leaves the private key unencrypted, so it loads without a passphrase.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"};
// The trailing newline is there because this text is written as an extension file; the self-signed
// path strips it for -addext.
const char* const kServerNames = "subjectAltName=DNS:localhost,IP:127.0.0.1\n";

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

std::string TestCertificates::Run(const std::vector<std::string>& args) {
  const std::string log = dir_ / "openssl.log";
  const int status = RunToEnd(std::vector<std::string>{kOpenSsl} + args, log);
  std::string words;
  try {
    // The log is read on a best-effort basis: if it cannot be read, the message is empty but a
    // failed status still throws.
    words = ReadFile(log);
  } catch (...) {
  }
  // args.at(0) is the openssl subcommand, which names the failing step.
  if (status != 0) throw std::runtime_error("openssl " + args.at(0) + " failed:\n" + words);
  return words;
}

TestCertificates::TestCertificates() {
  Run(std::vector<std::string>{"req", "-x509"} + kNewKey +
      std::vector<std::string>{"-keyout", dir_ / "ca.key", "-out", ca_file(), "-days", "2", "-subj",
                               "/O=Penwright Tests/CN=Penwright Test CA", "-addext",
                               "basicConstraints=critical,CA:TRUE", "-addext",
                               "keyUsage=critical,keyCertSign,cRLSign"});
}

TestCertificates::Issued TestCertificates::Make(const std::string& name, CertKind kind) {
  Issued issued{dir_ / (name + ".pem"), dir_ / (name + ".key"), ""};
  const std::string subject = kind == CertKind::OtherName ? "/CN=other.test" : "/CN=localhost";
  const std::string names = kind == CertKind::OtherName ? "subjectAltName=DNS:other.test\n" : kServerNames;
  const std::string ext = dir_ / (name + ".ext");
  WriteFile(ext, names);
  // A self-signed certificate takes one req -x509 call with its own key and no CA.
  if (kind == CertKind::SelfSigned) {
    Run(std::vector<std::string>{"req", "-x509"} + kNewKey +
        std::vector<std::string>{"-keyout", issued.key, "-out", issued.cert, "-days", "2", "-subj",
                                 "/O=Self/CN=localhost", "-addext", names.substr(0, names.size() - 1)});
  } else {
    const std::string csr = dir_ / (name + ".csr");
    // Other kinds first make a key and a signing request, then have the CA sign it with a fresh
    // serial.
    Run(std::vector<std::string>{"req", "-new"} + kNewKey +
        std::vector<std::string>{"-keyout", issued.key, "-out", csr, "-subj", subject});
    // "-days -1" ends the certificate a day before it starts: expired now.
    Run({"x509", "-req", "-in", csr, "-CA", ca_file(), "-CAkey", dir_ / "ca.key", "-set_serial",
         std::to_string(++serial_), "-days", kind == CertKind::Expired ? "-1" : "2", "-extfile", ext, "-out",
         issued.cert});
  }
  // "sha256 Fingerprint=AB:CD:..."
  std::string line = Run({"x509", "-in", issued.cert, "-noout", "-fingerprint", "-sha256"});
  // Keeps the text after the first '=' and strips line endings: "sha256 Fingerprint=AB:CD\n"
  // becomes "AB:CD".
  line = line.substr(line.find('=') + 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  issued.fingerprint = line;
  return issued;
}

}  // namespace testsupport
