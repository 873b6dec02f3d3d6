#include "settings/server_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/schema.h"
#include "support/test_support.h"

namespace settings {
namespace {

using transport::secNone;
using transport::secStartTLS;
using transport::secTLS;

// A SHA-256 fingerprint of one repeated byte, "AB:AB:...".
std::string Fingerprint(const std::string& byte) {
  std::string out = byte;
  for (int i = 1; i < 32; ++i) out += ":" + byte;
  return out;
}

// A store from before the choice existed, and texts typed by hand, must
// never turn on a security the user did not ask for, nor fail to read.
TEST(ServerAccess, SecurityTextsReadBackAndUnknownMeansNone) {
  struct Case {
    std::string stored;
    transport::TSecurity expected;
  } cases[] = {
      {"None", secNone},       {"STARTTLS", secStartTLS}, {"SSL/TLS", secTLS},   {"starttls", secStartTLS},
      {" SSL/TLS ", secTLS},   {"", secNone},             {"TLS1.3", secNone},   {"Plain", secNone},
  };
  for (const auto& c : cases) EXPECT_EQ(SecurityFromText(c.stored), c.expected) << c.stored;
  for (auto s : {secNone, secStartTLS, secTLS}) EXPECT_EQ(SecurityFromText(SecurityText(s)), s);
}

TEST(ServerAccess, IdentityTakesThePortOfTheSecurityWhenNoneIsWritten) {
  struct Case {
    TProtocol protocol;
    std::string server;
    transport::TSecurity security;
    std::string expected;
  } cases[] = {
      {TProtocol::Smtp, "Mail.Example.org", secNone, "mail.example.org:25"},
      {TProtocol::Smtp, "mail.example.org", secStartTLS, "mail.example.org:587"},
      {TProtocol::Smtp, "mail.example.org", secTLS, "mail.example.org:465"},
      {TProtocol::Smtp, "mail.example.org:2525", secTLS, "mail.example.org:2525"},
      {TProtocol::Pop3, "pop.example.org", secNone, "pop.example.org:110"},
      {TProtocol::Pop3, "pop.example.org", secStartTLS, "pop.example.org:110"},
      {TProtocol::Pop3, "pop.example.org", secTLS, "pop.example.org:995"},
      {TProtocol::Pop3, "pop.example.org:x", secTLS, "pop.example.org:995"},  // as the socket reads it
  };
  for (const auto& c : cases) EXPECT_EQ(ServerIdentity(c.protocol, c.server, c.security), c.expected) << c.server;
}

// A certificate trusted for one server is offered to that server only, and
// trusting it twice does not grow the value.
TEST(ServerAccess, TrustedCertificatesBelongToOneServer) {
  const std::string fp = Fingerprint("AB");
  const std::string other = Fingerprint("01");
  std::string unseparated;  // typed without colons, small letters
  for (int i = 0; i < 32; ++i) unseparated += "ab";
  std::string stored = WithTrusted("", "pop.example.org:995", unseparated);
  EXPECT_EQ(stored, "pop.example.org:995 " + fp + "\n");
  EXPECT_EQ(WithTrusted(stored, "POP.example.org:995", Fingerprint("ab")), stored);
  stored = WithTrusted(stored, "smtp.example.org:465", other);
  EXPECT_EQ(TrustedFor(stored, "pop.example.org:995"), std::vector<std::string>{fp});
  EXPECT_EQ(TrustedFor(stored, "smtp.example.org:465"), std::vector<std::string>{other});
  EXPECT_TRUE(TrustedFor(stored, "pop.example.org:110").empty());
  EXPECT_EQ(WithTrusted(stored, "x:1", "not a fingerprint"), stored);
  // Lines mended by hand, with blanks, capitals or garbage among them.
  EXPECT_EQ(TrustedFor("garbage\n  POP.Example.org:995\t" + fp + " \r\n", "pop.example.org:995"),
            std::vector<std::string>{fp});
}

TEST(ServerAccess, ReadsWhatTheDialogSavedAndTrustKeepsOtherLines) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  TEditedOptions o;
  o.smtp_server = "smtp.example.org";
  o.smtp_security = "STARTTLS";
  o.smtp_username = "ann";
  o.smtp_password = "secret";
  o.pop3_server = "pop.example.org";
  o.pop3_security = "SSL/TLS";
  o.pop3_username = "lists";
  o.pop3_password = "pw";
  WriteOptions(reg, o);
  const std::string kept = "other.example.org:25 " + Fingerprint("11") + "\n";
  Write(reg, options::kTrustedCertificates, kept);
  TrustCertificate(reg, TProtocol::Pop3, "pop.example.org", secTLS, Fingerprint("aa"));

  reg.OpenKey(kOptionsKey, false);
  const TServerAccess smtp = ReadSmtpAccess(reg);
  EXPECT_EQ(smtp.server, "smtp.example.org");
  EXPECT_EQ(smtp.security, secStartTLS);
  EXPECT_EQ(smtp.user, "ann");
  EXPECT_EQ(smtp.password, "secret");
  EXPECT_TRUE(smtp.trusted.empty());
  const TServerAccess pop = ReadPop3Access(reg);
  EXPECT_EQ(pop.security, secTLS);
  EXPECT_EQ(pop.user, "lists");
  EXPECT_EQ(pop.trusted, std::vector<std::string>{Fingerprint("AA")});
  EXPECT_EQ(Read(reg, options::kTrustedCertificates), kept + "pop.example.org:995 " + Fingerprint("AA") + "\n");
}

// A store from before any of this: plain, no login, nothing trusted.
TEST(ServerAccess, AnOldStoreReadsAsThePlainDialogue) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  reg.OpenKey(kOptionsKey, true);
  reg.WriteString("SMTP Server", "relay.local");
  const TServerAccess smtp = ReadSmtpAccess(reg);
  EXPECT_EQ(smtp.security, secNone);
  EXPECT_TRUE(smtp.user.empty());
  EXPECT_TRUE(smtp.trusted.empty());
  EXPECT_EQ(ReadPop3Access(reg).security, secNone);
}

}  // namespace
}  // namespace settings
