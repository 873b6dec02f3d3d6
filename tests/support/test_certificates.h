// Throwaway certificates for TLS tests, made with the openssl command line
// in a temporary folder: one test CA, and server certificates of the kinds
// a client must tell apart.
//
//   testsupport::TestCertificates certs;
//   auto good = certs.Make("good", testsupport::CertKind::Good);
//   server started with good.cert and good.key;
//   client.CAFile = certs.ca_file();            // trusts the test CA
//   good.fingerprint                            // "AB:CD:...", as openssl shows it
//
// Keys are P-256, made fresh for every certificate, so two certificates of
// one kind still differ.
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

namespace testsupport {

enum class CertKind {
  Good,        // for localhost and 127.0.0.1, signed by the test CA, valid now
  SelfSigned,  // for localhost and 127.0.0.1, signed by its own key
  OtherName,   // signed by the test CA, valid now, but for other.test only
  Expired,     // for localhost and 127.0.0.1, signed by the test CA, ended yesterday
};

class TestCertificates {
 public:
  // Makes the CA; throws std::runtime_error with openssl's words when it cannot.
  TestCertificates();

  struct Issued {
    std::string cert, key;  // PEM files
    std::string fingerprint;  // SHA-256, "AB:CD:..."
  };
  // A new key and certificate; name keeps the files apart.
  Issued Make(const std::string& name, CertKind kind);
  std::string ca_file() const { return dir_ / "ca.pem"; }

 private:
  // Runs openssl with args; what it printed.
  std::string Run(const std::vector<std::string>& args);
  TempDir dir_;
  int serial_ = 1;
};

}  // namespace testsupport
