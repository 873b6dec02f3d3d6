// The send run against a real SMTP server (aiosmtpd on loopback).
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include "mail/message.h"
#include "newsletter/mailer.h"
#include "newsletter/progress_window.h"
#include "platform/streams.h"
#include "settings/registry.h"
#include "support/mail_servers.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"
#include "window_fixture.h"

namespace {

class SendInteropTest : public newsletter_test::WindowTest {
 protected:
  void SetUp() override {
    MakeList("News", {{"Return E-mail", "owner@example.org"}, {"Senders Name", "Garden Club"},
                      {"Unsubscribe", "leave-garden"}});
    SetOption("Monitor", "lists@example.org");
    SetOption("SMTP Server", sink.address());
  }
  void Subscribers(const std::vector<std::string>& entries) { WriteSubscribers("News", entries); }
  void Open() {
    window = NewWindow();
    ui.ComboBox2->setEditText("News");
    ui.Edit1->setText("Weekly news");  // without a subject the window asks first
    window->show();
  }
  // Runs f inside each message's sending, after the window's own handler.
  void DuringSending(std::function<void(int)> f) {
    auto previous = window->Send().CurrentMailer()->OnSending;
    window->Send().CurrentMailer()->OnSending = [this, previous, f] {
      previous();
      f(sending_count++);
    };
  }
  static std::vector<std::string> Readers(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("reader" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "@example.org");
    return out;
  }

  testsupport::SmtpSink sink;  // fails the test when aiosmtpd cannot start
  std::unique_ptr<newsletter::TForm1> window;
  int sending_count = 0;
};

const char* const kOptions = "\\Software\\Penwright\\Options";
const char* const kNews = "\\Software\\Penwright\\Mailing Lists\\News";

}  // namespace

TEST_F(SendInteropTest, GroupedRunDeliversThreeMessagesWithFooterSignatureAndAttachment) {
  Subscribers(Readers(12));
  SetFlag(kOptions, "Grouped", true);
  SetFlag(kNews, "Append UnSubscribe", true);
  SetFlag(kNews, "Use Signature", true);
  testsupport::WriteFile(ListFile("News", "signature.txt"), "Kind regards,\r\nAnn of the Garden Club\r\n");
  std::string attachment;
  for (int i = 0; i < 3000; ++i) attachment += static_cast<char>((i * 7919) % 256);  // every byte value
  std::string path = sandbox_.dir() / "photo.bin";
  testsupport::WriteFile(path, attachment);
  Open();
  ui.Edit1->setText("Spring news");
  ui.RichEdit1->setPlainText("Dear readers,\nthe tulips are out.");
  window->Documents().SetAttachments({path});
  std::vector<QString> progress;
  DuringSending([&](int) { progress.push_back(window->Panel(2)); });

  ui.SendNow1->trigger();
  EXPECT_NE(window->windowTitle(), "Error") << window->Panel(3).toStdString();
  auto mails = sink.WaitForDeliveries(3);
  ASSERT_EQ(mails.size(), 3u);
  const auto readers = Readers(12);
  std::vector<std::vector<std::string>> groups = {
      {readers.begin(), readers.begin() + 5}, {readers.begin() + 5, readers.begin() + 10}, {readers.begin() + 10, readers.end()}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mails[i].mail_from, "owner@example.org");
    std::vector<std::string> envelope = {"owner@example.org"};
    envelope.insert(envelope.end(), groups[i].begin(), groups[i].end());
    EXPECT_EQ(mails[i].rcpt_to, envelope);
    // Each group is addressed To the list; no subscriber sees another's address.
    EXPECT_NE(mails[i].message.find("To: <owner@example.org>"), std::string::npos);
    for (const auto& reader : groups[i]) EXPECT_EQ(mails[i].message.find(reader), std::string::npos) << reader;
  }
  EXPECT_EQ(progress, (std::vector<QString>{"Subscribers: -/12", "Progress: 5 of 12", "Progress: 10 of 12"}));
  EXPECT_EQ(window->Panel(2), "Progress: 12 of 12");
  EXPECT_EQ(window->Panel(3), "Sent to 12 subscribers");

  mail::TmsMessage received;
  platform::TMemoryStream stream;
  stream.Write(mails[0].message.data(), static_cast<int64_t>(mails[0].message.size()));
  stream.Seek(0, platform::SeekOrigin::Begin);
  received.DecodeFromStream(stream);
  EXPECT_EQ(received.Subject(), "Spring news");
  EXPECT_EQ(received.Body().Items(),
            (std::vector<std::string>{"Dear readers,", "the tulips are out.", "Kind regards,", "Ann of the Garden Club",
                                      "  ", "  ", "To remove yourself from this list!",
                                      "E-mail to:lists@example.org with \"leave-garden\" in the subject line"}));
  ASSERT_EQ(received.Attachments().Count(), 1);
  EXPECT_EQ(received.Attachments()[0].Data().DataString(), attachment);
  // The editor still holds what the user wrote.
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "Dear readers,\nthe tulips are out.");
}

TEST_F(SendInteropTest, NotGroupedSendsOneMessageToTheReturnAddressWithBlindCopies) {
  Subscribers({"ann@example.org", "just-a-name", "bob@example.org"});
  Open();
  ui.Edit1->setText("Hello");
  ui.RichEdit1->setPlainText("One message for all.");
  window->SetPanel(2, "before");
  ui.SendNow1->trigger();
  auto mails = sink.WaitForDeliveries(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].mail_from, "owner@example.org");
  EXPECT_EQ(mails[0].rcpt_to, (std::vector<std::string>{"owner@example.org", "ann@example.org", "bob@example.org"}));
  EXPECT_EQ(mails[0].message.find("ann@example.org"), std::string::npos);  // blind copies stay blind
  EXPECT_EQ(window->Panel(2), "before");
  EXPECT_EQ(window->Panel(3), "Sent to 2 subscribers");
}

TEST_F(SendInteropTest, ARefusedSubscriberIsLeftOutAndTheOthersGetTheNewsletter) {
  Subscribers({"ann@example.org", "broken@", "bob@example.org"});
  Open();
  ui.SendNow1->trigger();
  EXPECT_NE(window->windowTitle(), "Error");
  EXPECT_EQ(window->Panel(3), "Sent to 2 subscribers, 1 refused");
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(ui.Progform->isVisible());
  const auto mails = sink.WaitForDeliveries(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].rcpt_to, (std::vector<std::string>{"owner@example.org", "ann@example.org", "bob@example.org"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("  broken@: 5")) << messages[0].toStdString();
}

TEST_F(SendInteropTest, StopDuringTheSecondGroupKeepsTheFirstAndTriesNoMore) {
  Subscribers(Readers(12));
  SetFlag(kOptions, "Grouped", true);
  Open();
  DuringSending([&](int n) {
    if (n == 1) ui.Progform->Button1->click();
  });
  ui.SendNow1->trigger();
  EXPECT_EQ(window->windowTitle(), "Error");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Panel(2), "Progress: 5 of 12");
  EXPECT_TRUE(window->Panel(3).startsWith("Error: ")) << window->Panel(3).toStdString();
  EXPECT_EQ(sink.WaitForDeliveries(1).size(), 1u);
  EXPECT_EQ(sink.Deliveries().size(), 1u);
}

TEST_F(SendInteropTest, AGroupedRunOfAnEmptyListSendsNothing) {
  Subscribers({});
  SetFlag(kOptions, "Grouped", true);
  Open();
  ui.SendNow1->trigger();
  EXPECT_EQ(window->windowTitle(), "Error");
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(sink.Deliveries().empty());
}

// A grouped run through a submission server that wants STARTTLS and a
// login, as mail providers do. Its certificate comes from the test CA, which
// the system does not know, so it is trusted by fingerprint for this server.
// A wrong password ends the run with the server's own words and delivers
// nothing.
TEST_F(SendInteropTest, GroupedRunOverStartTlsWithALogin) {
  testsupport::TestCertificates certs;
  const auto cert = certs.Make("submission", testsupport::CertKind::Good);
  testsupport::SmtpSink submission({.tls = testsupport::SmtpSinkOptions::Tls::StartTls, .cert = cert.cert,
                                    .key = cert.key, .user = "ann", .password = "letmein"});
  struct Case {
    const char* password;
    size_t delivered;
  } cases[] = {{"wrong", 0}, {"letmein", 3}};
  Subscribers(Readers(12));
  SetFlag(kOptions, "Grouped", true);
  SetOption("SMTP Server", submission.address());
  SetOption("SMTP Security", "STARTTLS");
  SetOption("SMTP Username", "ann");
  SetOption("Trusted Certificates", submission.address() + " " + cert.fingerprint + "\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    SetOption("SMTP Password", c.password);
    Open();
    ui.Edit1->setText("Spring news");
    ui.RichEdit1->setPlainText("Dear readers,");
    ui.SendNow1->trigger();
    if (c.delivered == 0) {
      EXPECT_EQ(window->windowTitle(), "Error");
      EXPECT_TRUE(window->Panel(3).startsWith("Error: 535")) << window->Panel(3).toStdString();
    } else {
      EXPECT_NE(window->windowTitle(), "Error") << window->Panel(3).toStdString();
      EXPECT_EQ(submission.WaitForDeliveries(c.delivered).size(), c.delivered);
    }
  }
  EXPECT_EQ(submission.Deliveries().size(), 3u);
  // One login for the wrong password, then the right one for each
  // connection the run opened (however many that is).
  const auto logins = submission.Logins();
  ASSERT_GE(logins.size(), 2u);
  EXPECT_EQ(logins[0], "PLAIN ann wrong");
  for (size_t i = 1; i < logins.size(); ++i) EXPECT_EQ(logins[i], "PLAIN ann letmein");
}

// The same window against scripted servers: how a run ends when the server
// misbehaves after or instead of taking a message.
namespace {

using namespace testsupport::script;
using Steps = std::vector<testsupport::ScriptStep>;

class ScriptedSendTest : public newsletter_test::WindowTest {
 protected:
  void SetUp() override {
    MakeList("News", {{"Return E-mail", "owner@example.org"}, {"Senders Name", "Garden Club"}});
    SetFlag(kOptions, "Grouped", true);
  }
  void Run(testsupport::ScriptedServer& server, const std::vector<std::string>& subscribers) {
    SetOption("SMTP Server", server.address());
    WriteSubscribers("News", subscribers);
    window = NewWindow();
    window->Send().SetRetryPolicy({{}});  // these scripts serve one attempt
    ui.ComboBox2->setEditText("News");
    ui.Edit1->setText("Weekly news");  // without a subject the window asks first
    ui.SpinEdit1->setValue(10);
    window->show();
    ui.SendNow1->trigger();
  }
  // One grouped message of the given readers, up to the server's reply to
  // the end of data.
  static Steps Group(const std::vector<std::string>& readers, const std::string& data_reply) {
    Steps s = {Send("220 ready"), Expect("EHLO *", "250 hello"), Expect("MAIL FROM:<owner@example.org>", "250 ok"),
               Expect("RCPT TO:<owner@example.org>", "250 ok")};
    for (const auto& r : readers) s.push_back(Expect("RCPT TO:<" + r + ">", "250 ok"));
    s.push_back(Expect("DATA", "354 go"));
    s.push_back(Data(data_reply));
    return s;
  }
  std::unique_ptr<newsletter::TForm1> window;
};

}  // namespace

TEST_F(ScriptedSendTest, AServerThatHangsUpInsteadOfAnsweringQuitDoesNotStopAGroupedRun) {
  // The first message was accepted: resending it would only duplicate it.
  // The server hangs up instead of answering the next transaction, which
  // then goes over a new connection, and again instead of answering the
  // last QUIT.
  testsupport::ScriptedServer server(Group({"a1@example.org"}, "250 queued") +
                                     Steps{Expect("MAIL FROM:<owner@example.org>", ""), Close()} + Steps{Accept()} +
                                     Group({"z2@example.org"}, "250 queued") + Steps{Expect("QUIT", ""), Close()});
  // Six entries, in the list's sorted order: a group of five (four of them
  // without an address) and one of one.
  Run(server, {"a1@example.org", "b", "c", "d", "e", "z2@example.org"});
  EXPECT_TRUE(server.WaitDone());
  EXPECT_EQ(server.failures(), "");
  EXPECT_EQ(server.connections(), 2);
  EXPECT_NE(window->windowTitle(), "Error") << window->Panel(3).toStdString();
  EXPECT_EQ(window->Panel(2), "Progress: 6 of 6");
  EXPECT_EQ(window->Panel(3), "Sent to 2 subscribers");
}

TEST_F(ScriptedSendTest, A421IsShownWithTheServersOwnText) {
  struct Case {
    const char* name;
    Steps script;
  };
  const std::vector<Case> cases = {
      {"at RCPT", {Send("220 ready"), Expect("EHLO *", "250 hello"), Expect("MAIL FROM:<owner@example.org>", "250 ok"),
                   Expect("RCPT TO:<owner@example.org>", "250 ok"),
                   Expect("RCPT TO:<a1@example.org>", "421 4.3.2 Service shutting down"), Close()}},
      {"after the data", Group({"a1@example.org"}, "421 4.3.2 Service shutting down") + Steps{Close()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScriptedServer server(c.script);
    Run(server, {"a1@example.org"});
    EXPECT_TRUE(server.WaitDone());
    EXPECT_EQ(server.failures(), "");
    EXPECT_EQ(window->windowTitle(), "Error");
    EXPECT_EQ(window->Panel(3), "Error: 421 4.3.2 Service shutting down");
  }
}

// Through a Postfix that refuses what strict servers refuse (a greeting name
// that is not fully qualified, bare line feeds): the newsletter arrives, as
// the encoder wrote it, once per subscriber and once for the list.
namespace {
using StrictPeerSendTest = newsletter_test::WindowTest;

// The value of the first header line of that name, blanks around it
// dropped (the encoder aligns values with blanks).
std::string HeaderAsWritten(const std::string& message, const std::string& name) {
  const std::string head = message.substr(0, message.find("\r\n\r\n") + 2);
  for (size_t pos = 0, eol; (eol = head.find("\r\n", pos)) != std::string::npos; pos = eol + 2) {
    const std::string line = head.substr(pos, eol - pos);
    if (line.rfind(name + ":", 0) != 0) continue;
    const std::string value = line.substr(name.size() + 1);
    const size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? "" : value.substr(first, value.find_last_not_of(' ') - first + 1);
  }
  return "(none)";
}
}  // namespace

TEST_F(StrictPeerSendTest, GroupedRunThroughAStrictPostfix) {
  testsupport::StrictPostfix postfix;
  MakeList("News", {{"Return E-mail", "owner@example.org"}, {"Senders Name", "Garden Club"}});
  SetOption("SMTP Server", postfix.address());
  SetFlag(kOptions, "Grouped", true);
  std::vector<std::string> readers;
  for (int i = 1; i <= 7; ++i) readers.push_back("reader" + std::to_string(i) + "@example.org");
  WriteSubscribers("News", readers);
  auto window = NewWindow();
  ui.ComboBox2->setEditText("News");
  window->show();
  ui.Edit1->setText("Spring news");
  ui.RichEdit1->setPlainText("Dear readers,\n.the tulips are out.\nbye");
  ui.SendNow1->trigger();
  EXPECT_NE(window->windowTitle(), "Error") << window->Panel(3).toStdString() << "\n" << postfix.Log();

  // Two messages: five readers and two, each also to the list's own address.
  const auto mails = postfix.WaitForDeliveries(9);
  ASSERT_EQ(mails.size(), 9u) << postfix.Log();
  int to_owner = 0;
  for (const auto& m : mails) {
    SCOPED_TRACE(m.recipient);
    EXPECT_EQ(m.mail_from, "owner@example.org");
    if (m.recipient == "owner@example.org") ++to_owner;
    EXPECT_EQ(HeaderAsWritten(m.message, "To"), "<owner@example.org>");
    for (const auto& r : readers) EXPECT_EQ(m.message.find(r), std::string::npos) << r;
    mail::TmsMessage received;
    platform::TMemoryStream stream;
    stream.Write(m.message.data(), static_cast<int64_t>(m.message.size()));
    stream.Seek(0, platform::SeekOrigin::Begin);
    received.DecodeFromStream(stream);
    EXPECT_EQ(received.Subject(), "Spring news");
    EXPECT_EQ(received.Body().Items(), (std::vector<std::string>{"Dear readers,", ".the tulips are out.", "bye"}));
  }
  EXPECT_EQ(to_owner, 2);
}
