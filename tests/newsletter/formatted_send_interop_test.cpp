// What subscribers receive, read by a mail reader nobody here wrote
// (Python's email package): the formatted newsletter beside its plain text,
// the list headers, and the test send that shows it all to the list owner
// first. Sent through the window to real servers on loopback.
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <regex>

#include "newsletter/mailer.h"
#include "platform/files.h"
#include "support/mail_servers.h"
#include "support/python_email.h"
#include "window_fixture.h"

using Lines = std::vector<std::string>;

namespace {

const char* const kNews = "\\Software\\Penwright\\Mailing Lists\\News";

// Bold, italics, a link, a list, a colour and text beyond ASCII, as the
// editor holds them once typed or loaded.
const char* const kFormatted =
    "<p><b>Spring</b> is <i>here</i>: see <a href=\"https://example.org/plan?a=1&b=2\">the plan</a>.</p>"
    "<ul><li>tulips</li><li><span style=\"color:#ff0000\">roses</span></li></ul>"
    "<p>Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln</p>";

class FormattedSendTest : public newsletter_test::WindowTest {
 protected:
  void SetUp() override {
    MakeList("News", {{"Return E-mail", "owner@example.org"}, {"Senders Name", "Garden Club"},
                      {"Unsubscribe", "leave-garden"}},
             {{"Append UnSubscribe", true}, {"Use Signature", true}});
    testsupport::WriteFile(ListFile("News", "signature.txt"), "Kind regards,\r\nAnn <of the club>\r\n");
    SetOption("Monitor", "lists@example.org");
  }
  void Open(const std::string& server) {
    SetOption("SMTP Server", server);
    window = NewWindow();
    ui.ComboBox2->setEditText("News");
    window->show();
    ui.Edit1->setText("Spring news");
  }
  void Formatted() { ui.RichEdit1->setHtml(QString::fromUtf8(kFormatted)); }
  // The plain text a subscriber has always got: the editor's text, the
  // signature, the footer.
  std::string PlainBody() const {
    std::string body = ui.RichEdit1->toPlainText().toStdString() + "\n";
    for (const char* line : {"Kind regards,", "Ann <of the club>", "  ", "  ", "To remove yourself from this list!",
                             "E-mail to:lists@example.org with \"leave-garden\" in the subject line"})
      body += std::string(line) + "\n";
    return body;
  }
  static std::string Unix(std::string s) {
    for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.replace(p, 2, "\n");
    return s;
  }
  static bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::unique_ptr<newsletter::TForm1> window;
};

}  // namespace

// Each message of a grouped run (the first encoded, the next reusing its
// text) reads back as two alternatives with every formatting intact, the
// plain one exactly today's body, and carries the list headers.
TEST_F(FormattedSendTest, PythonReadsTheFormattedNewsletterAndItsListHeaders) {
  testsupport::SmtpSink sink;
  WriteSubscribers("News", {"a@example.org", "b@example.org", "c@example.org", "d@example.org", "e@example.org",
                            "f@example.org"});
  SetFlag(kNews, "Grouped", true);
  Open(sink.address());
  Formatted();
  ui.SendNow1->trigger();
  ASSERT_NE(window->windowTitle(), "Error") << window->Panel(3).toStdString();
  const auto mails = sink.WaitForDeliveries(2);
  ASSERT_EQ(mails.size(), 2u);
  for (const auto& mail : mails) {
    PythonReading py = ReadWithPython(mail.message);
    EXPECT_EQ(py.All("defect"), Lines{}) << mail.message;
    EXPECT_EQ(py.All("tree"), (Lines{"multipart/alternative", "text/plain", "text/html"}));
    EXPECT_EQ(py.One("body-charset"), "utf-8");
    EXPECT_EQ(Unix(py.One("body")), PlainBody());
    ASSERT_EQ(py.All("part"), Lines{"text/html\t"});
    EXPECT_EQ(py.One("part-charset"), "utf-8");
    const std::string html = py.One("part-data");
    for (const char* piece :
         {"<b>Spring</b>", "<i>here</i>", "<a href=\"https://example.org/plan?a=1&amp;b=2\">", "<li>tulips",
          "<span style=\"color:#ff0000;\">roses</span>", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln",
          "<p style=\"margin:0\">Ann &lt;of the club&gt;</p>",
          "E-mail to:lists@example.org with &quot;leave-garden&quot; in the subject line</p>", "<title>Spring news"})
      EXPECT_NE(html.find(piece), std::string::npos) << piece << "\n" << html;
    EXPECT_NE(html.find("<ul style=\"list-style-type:disc;"), std::string::npos) << html;

    const Lines headers = py.All("header");
    EXPECT_TRUE(Has(headers, "List-Id: News <news.example.org>")) << mail.message;
    EXPECT_TRUE(Has(headers, "List-Unsubscribe: <mailto:lists@example.org?subject=leave-garden>")) << mail.message;
    EXPECT_TRUE(Has(headers, "Precedence: bulk")) << mail.message;
    EXPECT_EQ(py.All("unsubscribe-to"), Lines{"lists@example.org"});
    EXPECT_EQ(py.All("unsubscribe-subject"), Lines{"leave-garden"});
  }
}

// A newsletter typed without formatting goes as it always went, plain text
// alone, now with the list headers.
TEST_F(FormattedSendTest, AnUnformattedNewsletterStaysPlainText) {
  testsupport::SmtpSink sink;
  WriteSubscribers("News", {"a@example.org"});
  Open(sink.address());
  ui.RichEdit1->setPlainText("Dear readers,\nthe tulips are out.");
  ui.SendNow1->trigger();
  const auto mails = sink.WaitForDeliveries(1);
  ASSERT_EQ(mails.size(), 1u);
  PythonReading py = ReadWithPython(mails[0].message);
  EXPECT_EQ(py.All("defect"), Lines{});
  EXPECT_EQ(py.All("tree"), Lines{"text/plain"});
  EXPECT_EQ(Unix(py.One("body")), PlainBody());
  EXPECT_TRUE(Has(py.All("header"), "Precedence: bulk"));
  EXPECT_EQ(py.All("unsubscribe-subject"), Lines{"leave-garden"});
}

namespace {

// The message text without what differs between any two sends: Date,
// Message-ID, the random boundaries.
std::string Comparable(const std::string& text) {
  std::string out = std::regex_replace(text, std::regex("(^|\r\n)(Date|Message-ID): [^\r]*"), "$1$2: -");
  return std::regex_replace(out, std::regex("=_[A-Za-z0-9]{30}"), "=_B");
}

}  // namespace

// The test goes to the return address alone and is the very message the
// subscribers get (formatting, footer, attachment, list headers). The list
// is not read or written; Send Now chosen meanwhile does nothing.
TEST_F(FormattedSendTest, TheTestSendIsTheSubscribersMessageToTheReturnAddressAlone) {
  testsupport::SmtpSink sink;
  WriteSubscribers("News", {"a@example.org", "b@example.org"});
  const std::string members = ListFile("News", "members.usr");
  const std::string members_before = platform::ReadFileBytes(members);
  const std::string photo = sandbox_.dir() / "photo.bin";
  testsupport::WriteFile(photo, std::string("\x00\x01\xFF photo", 9));
  Open(sink.address());
  Formatted();
  window->Documents().SetAttachments({photo});
  int sendings = 0;
  auto previous = window->Send().CurrentMailer()->OnSending;
  window->Send().CurrentMailer()->OnSending = [&, previous] {
    previous();
    if (sendings++ == 0) ui.SendNow1->trigger();  // ignored: the test is going on
  };

  ui.SendTest1->trigger();
  auto mails = sink.WaitForDeliveries(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].mail_from, "owner@example.org");
  EXPECT_EQ(mails[0].rcpt_to, Lines{"owner@example.org"});
  EXPECT_EQ(window->Panel(3), "Test sent to owner@example.org");
  EXPECT_NE(window->windowTitle(), "Error");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Send().State(), newsletter::RunState::Idle);
  EXPECT_EQ(sendings, 1);
  EXPECT_EQ(platform::ReadFileBytes(members), members_before);

  ui.SendNow1->trigger();
  mails = sink.WaitForDeliveries(2);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[1].rcpt_to, (Lines{"owner@example.org", "a@example.org", "b@example.org"}));
  EXPECT_EQ(Comparable(mails[0].message), Comparable(mails[1].message));
  PythonReading py = ReadWithPython(mails[0].message);
  EXPECT_EQ(py.All("tree"), (Lines{"multipart/mixed", "multipart/alternative", "text/plain", "text/html",
                                   "application/octet-stream"}));
  EXPECT_EQ(py.All("part-data").back(), std::string("\x00\x01\xFF photo", 9));
}

// A test that cannot go says why, sends nothing and leaves the window as
// it was, or, once started, ends as a failed run does.
TEST_F(FormattedSendTest, ATestThatCannotGoSendsNothing) {
  testsupport::SmtpSink sink;
  MakeList("Nameless", {{"Unsubscribe", "off"}});
  struct Case {
    const char* list;
    bool missing_attachment;
    std::string status;  // its start
    bool caption_error;
  } cases[] = {
      {"Nameless", false, "Error: the list has no return address to send a test to", false},
      {"News", true, "Error: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    SetOption("SMTP Server", sink.address());
    window = NewWindow();
    ui.ComboBox2->setEditText(c.list);
    window->show();
    if (c.missing_attachment) window->Documents().SetAttachments({data() + "/gone.pdf"});
    ui.SendTest1->trigger();
    EXPECT_TRUE(window->Panel(3).startsWith(QString::fromStdString(c.status))) << window->Panel(3).toStdString();
    if (c.missing_attachment) {
      EXPECT_TRUE(window->Panel(3).contains("gone.pdf")) << window->Panel(3).toStdString();
    }
    EXPECT_EQ(window->windowTitle() == "Error", c.caption_error);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Send().State(), newsletter::RunState::Idle);
    EXPECT_TRUE(messages.empty());
  }
  EXPECT_TRUE(sink.Deliveries().empty());
}

// A strict server takes the formatted newsletter: a paragraph far longer
// than an SMTP line goes in quoted-printable lines, and every copy reads
// back whole.
TEST_F(FormattedSendTest, AStrictPostfixTakesAFormattedNewsletterWithALongParagraph) {
  testsupport::StrictPostfix postfix;
  WriteSubscribers("News", {"a@example.org", "b@example.org"});
  Open(postfix.address());
  const std::string paragraph = "<p><b>Long</b> " + std::string(3000, 'w') + " K\xC3\xB6ln</p>";
  ui.RichEdit1->setHtml(QString::fromUtf8(paragraph.c_str()));
  ui.SendNow1->trigger();
  ASSERT_NE(window->windowTitle(), "Error") << window->Panel(3).toStdString() << "\n" << postfix.Log();
  const auto mails = postfix.WaitForDeliveries(3);
  ASSERT_EQ(mails.size(), 3u) << postfix.Log();
  for (const auto& mail : mails) {
    SCOPED_TRACE(mail.recipient);
    PythonReading py = ReadWithPython(mail.message);
    EXPECT_EQ(py.All("defect"), Lines{});
    EXPECT_EQ(Unix(py.One("body")), PlainBody());
    EXPECT_NE(py.One("part-data").find("<b>Long</b> " + std::string(3000, 'w') + " K\xC3\xB6ln</p>"),
              std::string::npos);
  }
}
