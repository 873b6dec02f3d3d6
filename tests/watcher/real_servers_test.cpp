// A whole cycle of the program's own mail clients against real servers:
// Dovecot holding the requests, aiosmtpd receiving the replies.
#include <gtest/gtest.h>

#include <QToolButton>

#include <optional>

#include "support/mail_servers.h"
#include "support/test_certificates.h"
#include "window_fixture.h"

namespace watcher {
namespace {

using Texts = std::vector<std::string>;

std::string Mail(const std::string& from, const std::string& subject) { return testing::RequestMail(from, subject); }

// The header value and the body of a delivered message.
std::string HeaderOf(const std::string& message, const std::string& name) {
  size_t at = message.find("\r\n" + name + ": ");
  if (message.rfind(name + ": ", 0) == 0) at = 0;
  else if (at == std::string::npos) return "";
  else at += 2;
  size_t start = at + name.size() + 2;
  return message.substr(start, message.find("\r\n", start) - start);
}
std::string BodyOf(const std::string& message) {
  size_t at = message.find("\r\n\r\n");
  return at == std::string::npos ? "" : message.substr(at + 4);
}

using RealServersTest = testing::WindowFixture;

// The whole cycle once in plain text, as stores from before TLS have it,
// and once as a provider asks for it: POP3 over TLS from the first byte,
// the replies over STARTTLS with a login. The test CA is no CA the system
// knows, so both certificates are trusted by fingerprint, as a company
// with its own certificate would trust its servers.
struct FullCycleCase {
  const char* name;
  bool secure;
};
class FullCycleTest : public testing::WindowFixture, public ::testing::WithParamInterface<FullCycleCase> {};

TEST_P(FullCycleTest, AFullCycle) {
  const bool secure = GetParam().secure;
  std::optional<testsupport::TestCertificates> certs;
  testsupport::TestCertificates::Issued cert;
  if (secure) {
    certs.emplace();
    cert = certs->Make("cycle", testsupport::CertKind::Good);
  }
  testsupport::Pop3Mailbox box(secure ? testsupport::Pop3Options{.cert = cert.cert, .key = cert.key}
                                      : testsupport::Pop3Options{});
  testsupport::SmtpSinkOptions sink_options;
  if (secure)
    sink_options = {.tls = testsupport::SmtpSinkOptions::Tls::StartTls, .cert = cert.cert, .key = cert.key,
                    .user = "ann", .password = "letmein"};
  testsupport::SmtpSink sink(sink_options);
  const std::string pop_server = secure ? "127.0.0.1:" + std::to_string(box.tls_port()) : box.address();
  box.AddMessage(Mail("Ann Example <ann@x.org>", "join news"));
  box.AddMessage(Mail("bob@x.org", "Leave News"));
  box.AddMessage(Mail("\"Carl\" <carl@x.org>", "JOIN CHAT"));
  box.AddMessage(Mail("dora@x.org", "Lunch on Friday?"));

  ServerOptions("5", pop_server, box.user(), box.password(), sink.address());
  if (secure) {
    SetOption("POP3 Security", "SSL/TLS");
    SetOption("SMTP Security", "STARTTLS");
    SetOption("SMTP Username", "ann");
    SetOption("SMTP Password", "letmein");
    SetOption("Trusted Certificates", pop_server + " " + cert.fingerprint + "\n" + sink.address() + " " +
                                          cert.fingerprint + "\n");
  }
  AddList("news", "Join News", "Leave News");
  AddList("chat", "join chat", "leave chat");
  testsupport::WriteFile(Members("news"), "bob@x.org\r\nzed@x.org\r\n");
  CreateFormWith(nullptr, nullptr);

  form->startbuttonClick();

  EXPECT_TRUE(error_reports.empty()) << error_reports.front();
  const std::string pop = " POP - Connecting to " + pop_server;
  const std::string smtp = " SMT - Connecting to " + sink.address();
  EXPECT_EQ(LogTexts(), (Texts{
                            " Started Sifting", pop,
                            " ADD - carl@x.org added to list", smtp, " SMT - Sending Auto Replies",
                            " SMT - Auto Replies Sent",
                            " ADD - ann@x.org added to list", smtp, " SMT - Sending Auto Replies",
                            " SMT - Auto Replies Sent",
                            " DEL - bob@x.org Deleted from list", smtp, " SMT - Sending Auto Replies",
                            " SMT - Auto Replies Sent",
                            " POP - Deleting Subscription Mail", " POP - Deleting Subscription Mail",
                            " POP - Deleting Subscription Mail",
                            " SMT - SMTP Connection Closed", " POP - POP3 Connection Closed",
                        }));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "zed@x.org\r\nann@x.org\r\n");
  EXPECT_EQ(testsupport::ReadFile(Members("chat")), "carl@x.org\r\n");
  EXPECT_EQ(form->PanelText(0), "Added - 2");
  EXPECT_EQ(form->PanelText(1), "Deleted - 1");

  auto mails = sink.WaitForDeliveries(3);
  ASSERT_EQ(mails.size(), 3u);
  const struct {
    const char* to;
    const char* from;
    const char* subject;
    const char* body;
  } replies[] = {
      {"carl@x.org", "owner@chat.org", "Subscription - chat", "Welcome to chat"},
      {"ann@x.org", "owner@news.org", "Subscription - news", "Welcome to news"},
      {"bob@x.org", "owner@news.org", "Unsubscribe - news", "Goodbye from news"},
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(mails[i].rcpt_to, (Texts{replies[i].to})) << i;
    EXPECT_EQ(mails[i].mail_from, replies[i].from) << i;
    EXPECT_EQ(HeaderOf(mails[i].message, "Subject"), replies[i].subject) << i;
    EXPECT_NE(HeaderOf(mails[i].message, "From").find(replies[i].from), std::string::npos) << i;
    EXPECT_NE(BodyOf(mails[i].message).find(replies[i].body), std::string::npos) << i;
  }

  auto left = box.Messages();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].find("Lunch on Friday?"), std::string::npos);
  if (secure) {
    EXPECT_EQ(sink.Logins(), (Texts(3, "PLAIN ann letmein")));
  }
}

INSTANTIATE_TEST_SUITE_P(Security, FullCycleTest,
                         ::testing::Values(FullCycleCase{"Plain", false}, FullCycleCase{"TlsWithLogin", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wrong password against a real server: logged with the server's reason,
// the connection let go, and polling goes on; once the password is mended
// the waiting request is handled at the next interval. (The server makes
// each login after a refused one wait a little longer.)
TEST_F(RealServersTest, AWrongPasswordDoesNotStopTheWatching) {
  testsupport::Pop3Mailbox box;
  box.AddMessage(Mail("Ann Example <ann@x.org>", "join news"));
  ServerOptions("1", box.address(), box.user(), "not the password", "");
  AddList("news", "Join News", "Leave News", /*delete_mail=*/true, /*reply_subscribe=*/false);
  CreateFormWith(nullptr, nullptr);

  form->startbuttonClick();
  Texts log = LogTexts();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], " POP - Connecting to " + box.address());
  EXPECT_EQ(log[2].rfind(" POP - -ERR", 0), 0u) << log[2];
  EXPECT_FALSE(form->POP1().Connected());
  EXPECT_EQ(form->PanelText(2).toStdString(), "Poll Failed (1) - Next: 1");
  EXPECT_TRUE(error_reports.empty());

  // The user mends the password in the options, which are read again when
  // the dialog closes.
  SetOption("POP3 Password", box.password());
  form->Defaults();
  form->Timer1Timer();
  log = LogTexts();
  EXPECT_EQ(Texts(log.begin() + 3, log.end()),
            (Texts{" POP - Mailbox read again after 1 failed poll", " ADD - ann@x.org added to list",
                   " POP - Deleting Subscription Mail", " SMT - SMTP Connection Closed",
                   " POP - POP3 Connection Closed"}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
  EXPECT_TRUE(box.Messages().empty());
  EXPECT_EQ(form->PanelText(2).toStdString(), "Minutes Until Next Event: 1");
}

}  // namespace
}  // namespace watcher
