/*
 * Pins the exact text the message encoder writes: header field order and padding, the choice of
 * charset and transfer encoding for bodies and attachments, multipart and alternative layouts,
 * uuencoding, news articles, and the boundaries. Layout turns an encoding into comparable lines by
 * dropping the Date and Message-ID lines and renaming the random boundaries B1, B2 in order of
 * appearance. ScriptedBoundaries subclasses TmsMessageEncoder so the boundaries it offers are
 * fixed and the ones the encoder takes can be checked. Several tests also decode the text again
 * with DecodeFromStream or hand it to the Python reader to prove it round-trips.
 */
#include "mail/encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>

#include "mail/message.h"
#include "mail/uuencode.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "support/python_email.h"
#include "support/test_support.h"

using namespace mail;
using Lines = std::vector<std::string>;

namespace {

// Encodes the message through its own EncodeToStream into a fresh memory stream and returns the
// bytes.
std::string EncodeText(TmsCustomMessage& m) {
  platform::TMemoryStream out;
  m.EncodeToStream(out);
  return out.DataString();
}

// The encoded lines with the Date and Message-ID lines left out and the
// random boundaries named B1, B2 in the order they appear.
Lines Layout(TmsCustomMessage& m) {
  // The whole text must end in CRLF, since the line split below drops anything after the last one.
  std::string text = EncodeText(m);
  EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
  // The captured name includes the "=_" prefix, so a delimiter line such as "--=_" plus 30
  // characters becomes "--B1" and the closing one "--B1--".
  std::regex boundary("boundary=\"(=_[A-Za-z0-9]{30})\"");
  int n = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), boundary); it != std::sregex_iterator(); ++it) {
    std::string digits = (*it)[1];
    std::string name = "B" + std::to_string(++n);
    // Every occurrence of a boundary is renamed, including its delimiter lines, not just the
    // parameter that declares it.
    for (size_t p; (p = text.find(digits)) != std::string::npos;) text.replace(p, digits.size(), name);
  }
  Lines lines;
  size_t start = 0;
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2) {
    std::string line = text.substr(start, p - start);
    // These two lines differ from one encoding to the next and are dropped so the rest can be
    // compared exactly.
    if (line.rfind("Date: ", 0) == 0 || line.rfind("Message-ID: ", 0) == 0) continue;
    lines.push_back(line);
  }
  return lines;
}

// A sender with a display name and one named recipient: enough for a complete header block.
void Basic(TmsMessage& m) {
  m.Sender().SetAddress("list@example.com");
  m.Sender().SetName("The List");
  m.Recipients().AddAddress("reader@example.com", "Reader");
}

// A heap attachment with its file name set and the data written into its data stream, ready to
// hand to Attachments().Add.
std::unique_ptr<TmsAttItem> Attachment(const std::string& name, const std::string& data) {
  auto item = std::make_unique<TmsAttItem>();
  item->SetFileName(name);
  item->Data().WriteString(data);
  return item;
}

}  // namespace

// Field labels are padded to ten characters ("From:" plus five blanks, "To:" plus seven). A name
// with full stops is quoted and a plain one is not, a second recipient goes on a continuation line
// indented by ten blanks, an empty CC name leaves the label's padding and one blank before the
// angle bracket, and BCC is never written.
TEST(Encoder, PlainMessageHeaderLayout) {
  TmsMessage m;
  m.Sender().SetAddress("jr@example.com");
  m.Sender().SetName("J.R. Smith");
  m.Recipients().AddAddress("a@example.com", "Ann");
  m.Recipients().AddAddress("b@example.com", "B. Bee");
  m.CC().AddAddress("c@example.com", "");
  m.BCC().AddAddress("hidden@example.com", "Hidden");
  m.SetSubject("Hello");
  m.Body().Add("First line");
  m.Body().Add("");
  // The empty last body line shows up as the final empty line of the text.
  EXPECT_EQ(Layout(m), (Lines{
                           "From:     \"J.R. Smith\" <jr@example.com>",
                           "To:       Ann <a@example.com>,",
                           "          \"B. Bee\" <b@example.com>",
                           "CC:        <c@example.com>",
                           "Subject:  Hello",
                           "Mime-Version: 1.0",
                           "Content-Type: text/plain; charset=\"us-ascii\"",
                           "Content-Transfer-Encoding: 7bit",
                           "",
                           "First line",
                           "",
                       }));
}

// Headers the encoder writes itself, matched regardless of case and with their continuation lines,
// are dropped from the user's list; X-Mailer is kept and written after the generated fields.
TEST(Encoder, HeaderExtras) {
  TmsMessage m;
  Basic(m);
  m.SetReturnReceipt(true);
  m.SetPriority(ptHigh);
  // Reserved names the user put into Headers are not written twice.
  for (const char* l : {"To: other@example.com", "X-Mailer: ours", "subject: old", " folded old", "Subject: older",
                        "Content-Type: text/html", "Mime-Version: 1.0"})
    m.Headers().Add(l);
  m.Body().Add("b");
  // No Subject line is written: none was set on the message and the user's two were dropped. The
  // receipt goes to the sender's address and high priority is written as X-Priority: 1.
  EXPECT_EQ(Layout(m), (Lines{
                           "From:     The List <list@example.com>",
                           "To:       Reader <reader@example.com>",
                           "Return-Receipt-To: <list@example.com>",
                           "X-Priority: 1",
                           "X-Mailer: ours",
                           "Mime-Version: 1.0",
                           "Content-Type: text/plain; charset=\"us-ascii\"",
                           "Content-Transfer-Encoding: 7bit",
                           "",
                           "b",
                       }));
  // The dropped names are also removed from the message's own header list.
  EXPECT_EQ(m.Headers().Items(), Lines{"X-Mailer: ours"});

  m.SetPriority(ptLow);
  Lines low = Layout(m);
  EXPECT_NE(std::find(low.begin(), low.end(), "X-Priority: 5"), low.end());
}

TEST(Encoder, DateAndMessageIdUnlessPresent) {
  TmsMessage m;
  Basic(m);
  m.Body().Add("b");
  std::string text = EncodeText(m);
  // The Date must follow the mail date form: weekday, day, month name, four-digit year, time and a
  // signed four-digit zone offset.
  EXPECT_TRUE(std::regex_search(text, std::regex("\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{1,2} [A-Z][a-z]{2} "
                                                 "\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n")))
      << text;
  std::smatch id;
  // The Message-ID takes its domain from the sender's address, here example.com.
  ASSERT_TRUE(std::regex_search(text, id, std::regex("\r\nMessage-ID: (<[^<>@ ]+@example\\.com>)\r\n"))) << text;
  EXPECT_NE(EncodeText(m).find("Message-ID: <"), std::string::npos);
  // A second encoding of the same message must not reuse the first ID.
  EXPECT_EQ(EncodeText(m).find(id[1].str()), std::string::npos) << "message ids repeat";

  // Once the user supplies both fields, in any letter case, neither is generated: one Date line in
  // all, and only the user's Message-Id.
  m.Headers().Add("Date: Mon, 1 Jan 2024 00:00:00 +0000");
  m.Headers().Add("Message-Id: <fixed@example.com>");
  text = EncodeText(m);
  EXPECT_EQ(text.find("Date: ", text.find("Date: ") + 1), std::string::npos);
  EXPECT_EQ(text.find("Message-ID: "), std::string::npos);
  EXPECT_NE(text.find("Message-Id: <fixed@example.com>"), std::string::npos);
}

// Lines that start with a dot are written unchanged, with no dot doubling, and encoding leaves the
// message's body list as it was.
TEST(Encoder, BodyLinesAreWrittenAsTheyAreAndBodyIsUnchanged) {
  TmsMessage m;
  Basic(m);
  Lines body = {".", ".com is a domain", "..", "end"};
  for (const auto& l : body) m.Body().Add(l);
  Lines out = Layout(m);
  Lines tail(out.end() - 4, out.end());
  EXPECT_EQ(tail, body);
  EXPECT_EQ(m.Body().Items(), body);
}

// The declared charset is only a default: UTF-8 text is sent as utf-8 and other 8-bit bytes as
// iso-8859-1. A 300-byte line stays us-ascii but is quoted-printable, broken into four lines of 65
// characters plus a soft "=" break and a last one of 40 (4 × 65 + 40 = 300).
TEST(Encoder, BodyEncodingChoice) {
  struct Case {
    const char* what;
    Lines body;
    TCharSet charset;
    Lines headers;  // the two type lines
    Lines text;     // what follows the empty line
  } cases[] = {
      {"long line stays us-ascii",
       {std::string(300, 'x')},
       csUSASCII,
       {"Content-Type: text/plain; charset=\"us-ascii\"", "Content-Transfer-Encoding: quoted-printable"},
       {std::string(65, 'x') + "=", std::string(65, 'x') + "=", std::string(65, 'x') + "=", std::string(65, 'x') + "=",
        std::string(40, 'x')}},
      {"iso charset",
       {"a=b"},
       csISO8859,
       {"Content-Type: text/plain; charset=\"iso-8859-1\"", "Content-Transfer-Encoding: quoted-printable"},
       {"a=3Db"}},
      {"utf-8 text",
       {"Gr\xC3\xBC\xC3\x9F"
        "e"},
       csUSASCII,
       {"Content-Type: text/plain; charset=\"utf-8\"", "Content-Transfer-Encoding: quoted-printable"},
       {"Gr=C3=BC=C3=9Fe"}},
      {"8-bit bytes that are no UTF-8",
       {"caf\xE9"},
       csUSASCII,
       {"Content-Type: text/plain; charset=\"iso-8859-1\"", "Content-Transfer-Encoding: quoted-printable"},
       {"caf=E9"}},
  };
  for (const auto& c : cases) {
    TmsMessage m;
    Basic(m);
    m.SetCharSet(c.charset);
    for (const auto& l : c.body) m.Body().Add(l);
    Lines out = Layout(m);
    // The two type lines are the Content-Type line and the next; the body text starts three lines
    // later, past the empty line.
    auto type =
        std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("Content-Type", 0) == 0; });
    ASSERT_NE(type, out.end()) << c.what;
    EXPECT_EQ(Lines(type, type + 2), c.headers) << c.what;
    EXPECT_EQ(Lines(type + 3, out.end()), c.text) << c.what;
  }
}

// A display name with a comma, quotes and ö, a short non-ASCII recipient name and a long Cyrillic
// subject must all go out as 7-bit lines of at most 998 octets.
TEST(Encoder, NonAsciiSubjectAndNamesGoOutAsEncodedWords) {
  TmsMessage m;
  m.Sender().SetAddress("list@example.com");
  m.Sender().SetName("J\xC3\xB6rg, the \"list\"");
  m.Recipients().AddAddress("r@example.com", "Zo\xC3\xAB");
  std::string subject;
  for (int i = 0; i < 40; ++i) subject += "\xD0\x9F\xD1\x80\xD0\xB8 ";  // 240 bytes of Cyrillic
  m.SetSubject(subject);
  m.Body().Add("b");
  std::string text = EncodeText(m);
  size_t start = 0;
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2) {
    std::string line = text.substr(start, p - start);
    EXPECT_LE(line.size(), 998u);
    for (unsigned char c : line) EXPECT_LT(c, 128) << line;
  }
  PythonReading py = ReadWithPython(text);
  // Python gets the subject as platform::CutShortString leaves it, not the whole text that was
  // set.
  EXPECT_EQ(py.One("subject"), platform::CutShortString(subject));
  EXPECT_EQ(py.One("from"), "J\xC3\xB6rg, the \"list\" <list@example.com>");
  EXPECT_EQ(py.All("to"), Lines{"Zo\xC3\xAB <r@example.com>"});
  EXPECT_EQ(py.All("defect"), Lines{});
}

// CR and LF inside a subject or a display name must never start a header line of their own.
TEST(Encoder, HeaderTextsCannotInjectLines) {
  TmsMessage m;
  Basic(m);
  m.SetSubject("hi\r\nBcc: victim@example.com");
  m.Recipients()[0].SetName("x\r\nBcc: v2@example.com");
  m.Body().Add("b");
  std::string text = EncodeText(m);
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << text;
}

// With attachments the message is multipart/mixed: a preamble line, the body part, then each
// attachment with its type, transfer encoding and disposition. Directories are dropped from names,
// a .txt goes quoted-printable and a .gif as Base64 ("GIF89a", six bytes, becomes the eight
// characters "R0lGODlh"). Every part ends with an empty line before the next delimiter.
TEST(Encoder, MultipartWithBodyAndTwoAttachments) {
  TmsMessage m;
  Basic(m);
  m.Body().Add("See attached.");
  m.Attachments().Add(Attachment("C:\\docs\\notes.txt", "one\r\ntwo\r\n"));
  m.Attachments().Add(Attachment("/tmp/pic.gif", "GIF89a"));
  Lines out = Layout(m);
  auto first = std::find(out.begin(), out.end(), "Mime-Version: 1.0");
  ASSERT_NE(first, out.end());
  EXPECT_EQ(Lines(first + 1, out.end()), (Lines{
                                             "Content-Type: multipart/mixed; boundary=\"B1\"",
                                             "",
                                             "This is a multipart message in MIME format",
                                             "",
                                             "--B1",
                                             "Content-Type: text/plain; charset=\"us-ascii\"",
                                             "Content-Transfer-Encoding: 7bit",
                                             "",
                                             "See attached.",
                                             "",
                                             "--B1",
                                             "Content-Type: text/plain; name=\"notes.txt\"",
                                             "Content-Transfer-Encoding: Quoted-Printable",
                                             "Content-Disposition: attachment; filename=\"notes.txt\"",
                                             "",
                                             "one",
                                             "two",
                                             "",
                                             "--B1",
                                             "Content-Type: image/gif; name=\"pic.gif\"",
                                             "Content-Transfer-Encoding: Base64",
                                             "Content-Disposition: attachment; filename=\"pic.gif\"",
                                             "",
                                             "R0lGODlh",
                                             "",
                                             "--B1--",
                                         }));
}

// A single attachment with no body is the whole message, so its data starts after the first empty
// line, still with a disposition header. Base64 lines hold 57 bytes as 76 characters; 57 bytes end
// with an extra empty line, and 58 need a second line "AA==", where one byte is two characters and
// two padding signs.
TEST(Encoder, SinglePartAndAttachmentDataForms) {
  struct Case {
    const char* what;
    std::string name;
    std::string data;
    Lines data_lines;
  } cases[] = {
      {"empty Base64 data is one empty line", "x.bin", "", {""}},
      {"57 bytes end with an empty line", "x.bin", std::string(57, '\0'), {std::string(76, 'A'), ""}},
      {"58 bytes take two lines", "x.bin", std::string(58, '\0'), {std::string(76, 'A'), "AA=="}},
      {"message/rfc822 goes as 7bit lines", "fwd.eml", "Subject: x\r\n\r\nbody\r\n", {"Subject: x", "", "body"}},
  };
  for (const auto& c : cases) {
    TmsMessage m;
    Basic(m);
    m.Attachments().Add(Attachment(c.name, c.data));
    Lines out = Layout(m);
    auto blank = std::find(out.begin(), out.end(), "");
    ASSERT_NE(blank, out.end()) << c.what;
    EXPECT_EQ(Lines(blank + 1, out.end()), c.data_lines) << c.what;
    EXPECT_NE(std::find(out.begin(), out.end(), "Content-Disposition: attachment; filename=\"" + c.name + "\""),
              out.end())
        << c.what;
  }
}

// An attachment named "_htmbody.htm" becomes the message's own text/html body, declared utf-8 and
// quoted-printable, with no Content-Disposition after its type line.
TEST(Encoder, HtmlBodyAsOnlyAttachment) {
  TmsMessage m;
  Basic(m);
  m.Attachments().Add(Attachment("_htmbody.htm", "<p>Hi</p>\r\n"));
  Lines out = Layout(m);
  auto type = std::find(out.begin(), out.end(), "Content-Type: text/html; charset=\"utf-8\"");
  ASSERT_NE(type, out.end());
  EXPECT_EQ(Lines(type, out.end()), (Lines{"Content-Type: text/html; charset=\"utf-8\"",
                                           "Content-Transfer-Encoding: Quoted-Printable", "", "<p>Hi</p>"}));
}

// An "_alt.0" attachment joins the plain body in a multipart/alternative that is the first part of
// the mixed message. The expected lines hold the exact form of that nested header, two blanks
// after the colon and a 7bit line, and the inner section has no preamble.
TEST(Encoder, AlternativeSectionInsideMixed) {
  TmsMessage m;
  Basic(m);
  m.Body().Add("plain version");
  m.Attachments().Add(Attachment("_alt.0", "<p>html version</p>\r\n"));
  m.Attachments()[0].SetContentType("text/html");
  m.Attachments()[0].SetEncoding(aeQuotedPrintable);
  m.Attachments().Add(Attachment("report.pdf", "%PDF"));
  Lines out = Layout(m);
  auto first = std::find(out.begin(), out.end(), "Mime-Version: 1.0");
  ASSERT_NE(first, out.end());
  EXPECT_EQ(Lines(first + 1, out.end()), (Lines{
                                             "Content-Type: multipart/mixed; boundary=\"B1\"",
                                             "",
                                             "This is a multipart message in MIME format",
                                             "",
                                             "--B1",
                                             "Content-Type:  multipart/alternative; boundary=\"B2\"",
                                             "Content-Transfer-Encoding: 7bit",
                                             "",
                                             "--B2",
                                             "Content-Type: text/plain; charset=\"us-ascii\"",
                                             "Content-Transfer-Encoding: 7bit",
                                             "",
                                             "plain version",
                                             "",
                                             "--B2",
                                             "Content-Type: text/html; charset=\"utf-8\"",
                                             "Content-Transfer-Encoding: Quoted-Printable",
                                             "",
                                             "<p>html version</p>",
                                             "",
                                             "--B2--",
                                             "",
                                             "--B1",
                                             "Content-Type: application/pdf; name=\"report.pdf\"",
                                             "Content-Transfer-Encoding: Base64",
                                             "Content-Disposition: attachment; filename=\"report.pdf\"",
                                             "",
                                             "JVBERg==",
                                             "",
                                             "--B1--",
                                         }));
}

// A uuencoded message has no MIME header at all. Each file follows the text in a begin/end block
// with mode 600 and the name without its directory. "Cat" is one line of three bytes, ending with
// a "`" line; 45 bytes fill one line exactly and are followed by an extra "`" line before the
// closing one.
TEST(Encoder, UuencodedMessageHasNoMimeHeaders) {
  TmsMessage m;
  Basic(m);
  m.SetEncoding(meUU);
  m.SetSubject("files");
  m.Body().Add("Two files follow.");
  m.Attachments().Add(Attachment("dir/a.bin", "Cat"));
  m.Attachments().Add(Attachment("b.bin", std::string(45, 'x')));
  Lines out = Layout(m);
  for (const auto& l : out) {
    EXPECT_NE(l.rfind("Mime-Version", 0), 0u) << l;
    EXPECT_NE(l.rfind("Content-", 0), 0u) << l;
  }
  auto subject = std::find(out.begin(), out.end(), "Subject:  files");
  ASSERT_NE(subject, out.end());
  EXPECT_EQ(Lines(subject + 1, out.end()),
            (Lines{"", "Two files follow.", "", "begin 600 a.bin", "#0V%T", "`", "end", "", "begin 600 b.bin",
                   UUEncodeLine(std::string(45, 'x')), "`", "`", "end"}));
}

// The stream already holds a longer text. After encoding, nothing of it may remain and the
// position must be at the end, so the encoder writes from the start and cuts the stream where its
// own text ends.
TEST(Encoder, OutputEndsWhereTheTextEnds) {
  TmsMessage m;
  Basic(m);
  m.Body().Add("short");
  platform::TMemoryStream out;
  out.WriteString(std::string(10000, '#'));
  m.EncodeToStream(out);
  EXPECT_EQ(out.DataString().find('#'), std::string::npos);
  EXPECT_EQ(out.Position(), out.Size());
  // The same into a spool file that held a longer text before.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "spool", std::string(10000, '#'));
  {
    // The file is opened for reading and writing, without being emptied, and closed at the end of
    // the block before it is read.
    platform::TFileStream file(dir / "spool", platform::FileMode::OpenReadWrite);
    m.EncodeToStream(file);
  }
  std::string spooled = testsupport::ReadFile(dir / "spool");
  EXPECT_EQ(spooled.rfind("From:", 0), 0u);
  EXPECT_EQ(spooled.substr(spooled.size() - 7), "short\r\n");
  EXPECT_EQ(spooled.find('#'), std::string::npos);
}

// Two hundred boundaries must all differ and each be "=_" followed by 30 letters or digits, the
// form Layout renames.
TEST(Encoder, BoundariesAreRandomAndBeginWithEqualsUnderscore) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string b = TmsCustomEncoder::MakeBoundary();
    ASSERT_TRUE(std::regex_match(b, std::regex("=_[A-Za-z0-9]{30}"))) << b;
    EXPECT_TRUE(seen.insert(b).second) << "repeated: " << b;
  }
}

// An article writes Newsgroups after From and the user's headers before Subject; unlike a mail
// message, the name with full stops is not quoted.
TEST(Encoder, ArticleHeaderLayout) {
  TmsArticle a;
  a.Sender().SetAddress("poster@example.com");
  a.Sender().SetName("J.R. Poster");
  a.SetNewsGroups("comp.lang.misc");
  a.SetSubject("Question");
  a.Headers().Add("Organization: none");
  a.Body().Add("text");
  EXPECT_EQ(Layout(a), (Lines{
                           "From:     J.R. Poster <poster@example.com>",
                           "Newsgroups: comp.lang.misc",
                           "Organization: none",
                           "Subject:  Question",
                           "Mime-Version: 1.0",
                           "Content-Type: text/plain; charset=\"us-ascii\"",
                           "Content-Transfer-Encoding: 7bit",
                           "",
                           "text",
                       }));
}

// A text attachment of 30000 bytes with no line break is more than the quoted-printable writer
// accepts in one paragraph. The platform exception carries that message, and the headers and body
// already written stay in the stream.
TEST(Encoder, FailuresKeepWhatWasWritten) {
  TmsMessage m;
  Basic(m);
  m.Body().Add("text");
  // One paragraph over the quoted-printable limit.
  m.Attachments().Add(Attachment("big.txt", std::string(30000, 'p')));
  platform::TMemoryStream out;
  try {
    m.EncodeToStream(out);
    ADD_FAILURE();
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Paragraph is too large");
  }
  std::string text = out.DataString();
  EXPECT_EQ(text.rfind("From:     The List <list@example.com>\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\ntext\r\n"), std::string::npos);
}

// An attachment asked to go as 7bit is still sent as Base64 when 7-bit lines would change it: NUL
// bytes, a lone CR or LF, a line over 998 octets or 8-bit bytes. 8-bit bytes also add a utf-8
// charset to the type, and a message/rfc822 that has to go as bytes is renamed
// application/octet-stream. Every case must decode back to its exact data.
TEST(Encoder, SevenBitDataThatLinesWouldChangeGoesAsBase64) {
  struct Case {
    const char* what;
    std::string data;
    std::string type;
    std::string encoding;
    std::string sent_type = "";  // when not the type itself
  } cases[] = {
      {"text lines stay 7bit", "a\r\nb\r\n", "text/x-log", "7bit"},
      {"NUL bytes", std::string("a\0b", 3), "text/x-log", "Base64"},
      {"a lone CR", "a\rb", "text/x-log", "Base64"},
      {"a lone LF", "a\nb", "text/x-log", "Base64"},
      {"8-bit bytes", "caf\xC3\xA9\r\n", "text/x-log", "Base64", "text/x-log; charset=\"utf-8\""},
      {"a line over 998", std::string(999, 'x'), "text/x-log", "Base64"},
      {"a clean message stays 7bit", "Subject: x\r\n\r\nbody", "message/rfc822", "7bit"},
      {"a message that is not 7bit goes as bytes", std::string("a\0b", 3), "message/rfc822", "Base64",
       "application/octet-stream"},
  };
  for (const auto& c : cases) {
    TmsMessage m;
    Basic(m);
    m.Body().Add("b");
    auto item = Attachment("f.dat", c.data);
    item->SetContentType(c.type);
    item->SetEncoding(ae7Bit);
    m.Attachments().Add(std::move(item));
    std::string text = EncodeText(m);
    std::string sent_type = c.sent_type.empty() ? c.type : c.sent_type;
    EXPECT_NE(text.find("Content-Type: " + sent_type + "; name=\"f.dat\"\r\nContent-Transfer-Encoding: " + c.encoding),
              std::string::npos)
        << c.what;
    {
      TmsMessage back;
      platform::TMemoryStream in;
      in.WriteString(text);
      back.DecodeFromStream(in);
      ASSERT_EQ(back.Attachments().Count(), 1) << c.what;
      EXPECT_EQ(back.Attachments()[0].Data().DataString(), c.data) << c.what;
    }
  }
  // An item with neither name nor data still gets a type and an empty name parameter.
  TmsMessage m;
  Basic(m);
  m.Body().Add("b");
  m.Attachments().Add(std::make_unique<TmsAttItem>());
  EXPECT_NE(EncodeText(m).find("Content-Type: application/octet-stream; name=\"\""), std::string::npos);
}

// A body whose type is set to a formatted one is always quoted-printable, even in plain ASCII.
// HTML is declared utf-8 whatever charset the message has; RTF keeps the charset set on the
// message. The body list stays unchanged.
TEST(Encoder, FormattedBodyIsAlwaysQuotedPrintable) {
  struct Case {
    const char* type;
    TCharSet charset;
    std::string line;
    Lines out;
  } cases[] = {
      {"text/html",
       csUSASCII,
       "<p a=\"1\">x</p>",
       {"Content-Type: text/html; charset=\"utf-8\"", "Content-Transfer-Encoding: quoted-printable", "",
        "<p a=3D\"1\">x</p>"}},
      {"text/rtf",
       csISO8859,
       "{\\rtf1 x}",
       {"Content-Type: text/rtf; charset=\"iso-8859-1\"", "Content-Transfer-Encoding: quoted-printable", "",
        "{\\rtf1 x}"}},
      {"text/html",
       csUSASCII,
       "<p>K\xC3\xB6ln</p>",
       {"Content-Type: text/html; charset=\"utf-8\"", "Content-Transfer-Encoding: quoted-printable", "",
        "<p>K=C3=B6ln</p>"}},
  };
  for (const auto& c : cases) {
    TmsMessage m;
    Basic(m);
    m.Body().Add(c.line);
    m.SetContentType(c.type);
    m.SetCharSet(c.charset);
    Lines out = Layout(m);
    auto type =
        std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("Content-Type", 0) == 0; });
    ASSERT_NE(type, out.end()) << c.type;
    EXPECT_EQ(Lines(type, out.end()), c.out) << c.type;
    EXPECT_EQ(m.Body().Items(), Lines{c.line});
  }
}

namespace {

// An encoder whose boundaries come from a script, to show which it takes.
class ScriptedBoundaries : public TmsMessageEncoder {
 public:
  // Each call to NewBoundary returns the next entry of the script. at() throws std::out_of_range
  // once the script runs out, so a case that offers too few boundaries fails instead of reading
  // past its end.
  ScriptedBoundaries(TmsMessage& m, Lines script) : TmsMessageEncoder(m), script_(std::move(script)) {}

 protected:
  std::string NewBoundary() override { return script_.at(next_++); }

 private:
  Lines script_;
  size_t next_ = 0;
};

}  // namespace

// A boundary that occurs in text sent as it is would end a part early: it is
// never used. Quoted-printable and Base64 never write "=_", so what they
// carry does not count.
TEST(Encoder, BoundariesNeverOccurInContentSentAsItIs) {
  struct Att {
    std::string name, data, type = "";
  };
  // The nested case shows the prefix rule: the outer section takes "=_one"; the inner one rejects
  // the same "=_one", "=_onetwo", which begins with it, and "=_on", which it begins with, and
  // takes "=_two".
  struct Case {
    const char* what;
    Lines body;
    std::vector<Att> attachments;
    Lines script;  // the boundaries offered, in order
    Lines used;    // those the message takes
  } cases[] = {
      {"in a body line", {"--=_one", "x"}, {{"a.bin", "data"}}, {"=_one", "=_two"}, {"=_two"}},
      {"in an attached message", {"x"}, {{"fwd.eml", "Subject: x\r\n\r\n--=_one--\r\n"}}, {"=_one", "=_2"}, {"=_2"}},
      {"in 7bit data anywhere", {"x"}, {{"a.log", "see =_one", "text/x-log"}, {"b", "x"}}, {"=_one", "=_2"}, {"=_2"}},
      {"in quoted-printable data", {"x"}, {{"a.txt", "--=_one\r\n"}}, {"=_one"}, {"=_one"}},
      {"in a quoted-printable body", {"Gr\xC3\xBC\xC3\x9F" "e", "--=_one"}, {{"a.bin", "x"}}, {"=_one"}, {"=_one"}},
      {"nested section: neither boundary begins the other",
       {"plain"},
       {{"_alt.0", "<p>x</p>\r\n", "text/html"}, {"r.pdf", "%PDF"}},
       {"=_one", "=_one", "=_onetwo", "=_on", "=_two"},
       {"=_one", "=_two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    Basic(m);
    for (const auto& l : c.body) m.Body().Add(l);
    for (const auto& a : c.attachments) {
      auto item = Attachment(a.name, a.data);
      // A type from the case also fixes the transfer encoding: text/x-log goes as 7bit, any other
      // type as quoted-printable.
      if (!a.type.empty()) {
        item->SetContentType(a.type);
        item->SetEncoding(a.type == "text/x-log" ? ae7Bit : aeQuotedPrintable);
      }
      m.Attachments().Add(std::move(item));
    }
    platform::TMemoryStream out;
    // The encoder is driven directly, output set before Encode, so the scripted boundaries take
    // the place of random ones.
    ScriptedBoundaries encoder(m, c.script);
    encoder.SetOutput(out);
    encoder.Encode();
    std::string text = out.DataString();

    Lines used;
    std::regex boundary("boundary=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), boundary); it != std::sregex_iterator(); ++it)
      used.push_back((*it)[1]);
    EXPECT_EQ(used, c.used) << text;

    TmsMessage back;
    // The stream is rewound, since encoding left its position at the end.
    out.SetPosition(0);
    back.DecodeFromStream(out);
    EXPECT_EQ(back.Body().Items(), c.body.empty() ? Lines{} : c.body) << text;
    // Every attachment must come back with its exact data, proving that no chosen boundary cut a
    // part short.
    ASSERT_EQ(back.Attachments().Count(), static_cast<int>(c.attachments.size())) << text;
    for (size_t i = 0; i < c.attachments.size(); ++i)
      EXPECT_EQ(back.Attachments()[static_cast<int>(i)].Data().DataString(), c.attachments[i].data) << i;
    EXPECT_EQ(ReadWithPython(text).All("defect"), Lines{}) << text;
  }
}

// A formatted body goes beside the plain one in a multipart/alternative,
// plain first; with attachments that pair is the first part of a
// multipart/mixed, the attachments as they go without HTML.
TEST(Encoder, HtmlBodyLayout) {
  // Cases without and with one attachment. The plain part is declared utf-8 even for ASCII text,
  // the HTML part is quoted-printable, and inside the mixed message the alternative header carries
  // no transfer-encoding line and no preamble.
  struct Case {
    const char* what;
    bool attachment;
    Lines tail;  // from the line after "Mime-Version: 1.0"
  } cases[] = {
      {"alone",
       false,
       {
           "Content-Type: multipart/alternative; boundary=\"B1\"",
           "",
           "This is a multipart message in MIME format",
           "",
           "--B1",
           "Content-Type: text/plain; charset=\"utf-8\"",
           "Content-Transfer-Encoding: 7bit",
           "",
           "plain version",
           "",
           "--B1",
           "Content-Type: text/html; charset=\"utf-8\"",
           "Content-Transfer-Encoding: quoted-printable",
           "",
           "<p><b>html</b> version</p>",
           "",
           "--B1--",
       }},
      {"with an attachment",
       true,
       {
           "Content-Type: multipart/mixed; boundary=\"B1\"",
           "",
           "This is a multipart message in MIME format",
           "",
           "--B1",
           "Content-Type: multipart/alternative; boundary=\"B2\"",
           "",
           "--B2",
           "Content-Type: text/plain; charset=\"utf-8\"",
           "Content-Transfer-Encoding: 7bit",
           "",
           "plain version",
           "",
           "--B2",
           "Content-Type: text/html; charset=\"utf-8\"",
           "Content-Transfer-Encoding: quoted-printable",
           "",
           "<p><b>html</b> version</p>",
           "",
           "--B2--",
           "",
           "--B1",
           "Content-Type: application/pdf; name=\"report.pdf\"",
           "Content-Transfer-Encoding: Base64",
           "Content-Disposition: attachment; filename=\"report.pdf\"",
           "",
           "JVBERg==",
           "",
           "--B1--",
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    Basic(m);
    m.Body().Add("plain version");
    m.SetHtmlBody("<p><b>html</b> version</p>\r\n");
    if (c.attachment) m.Attachments().Add(Attachment("report.pdf", "%PDF"));
    Lines out = Layout(m);
    auto version = std::find(out.begin(), out.end(), "Mime-Version: 1.0");
    ASSERT_NE(version, out.end());
    EXPECT_EQ(Lines(version + 1, out.end()), c.tail);
  }
}

// The boundaries of a formatted body with attachments follow the rules of
// every other multipart: none occurs in text sent as it is, and neither the
// outer nor the inner one begins the other.
TEST(Encoder, HtmlBodyBoundariesAvoidTheTextAndEachOther) {
  // The body line rules out "=_one". The HTML is quoted-printable, which writes "=" as "=3D", so
  // "=_two" in it does not count and the outer section takes "=_two". The inner section then
  // rejects "=_tw" and "=_twothree", one prefix of the other, and takes "=_three".
  TmsMessage m;
  Basic(m);
  m.Body().Add("--=_one");
  m.SetHtmlBody("<p>--=_one --=_two</p>");
  m.Attachments().Add(Attachment("a.bin", "x"));
  platform::TMemoryStream out;
  ScriptedBoundaries encoder(m, {"=_one", "=_two", "=_tw", "=_twothree", "=_three"});
  encoder.SetOutput(out);
  encoder.Encode();
  std::string text = out.DataString();
  Lines used;
  std::regex boundary("boundary=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), boundary); it != std::sregex_iterator(); ++it)
    used.push_back((*it)[1]);
  EXPECT_EQ(used, (Lines{"=_two", "=_three"})) << text;
  PythonReading py = ReadWithPython(text);
  EXPECT_EQ(py.All("defect"), Lines{}) << text;
  // Python must read the plain body back whole, the line that looks like a delimiter included.
  EXPECT_EQ(py.One("body"), "--=_one\r\n") << text;
}

// A message whose HTML body was set and emptied again is written as one that
// never had it.
TEST(Encoder, AnEmptyHtmlBodyChangesNothing) {
  // Setting an HTML body and then an empty one leaves the encoded lines and the message's content
  // type as they were before either call.
  TmsMessage m;
  Basic(m);
  m.Body().Add("plain");
  Lines before = Layout(m);
  m.SetHtmlBody("<p>x</p>");
  m.SetHtmlBody("");
  EXPECT_EQ(Layout(m), before);
  EXPECT_EQ(m.ContentType(), "text/plain");
}
