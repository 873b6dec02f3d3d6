/*
 * Decodes raw mail into TmsMessage. Each text is written to a memory stream and read through
 * DecodeFromStream. The tests then compare the body lines, the attachment names, types and data,
 * and the message's content type. Fixture files cover whole messages, and table cases cover single
 * MIME rules. Recovery cases check that a failing body leaves the error lines in the body and the
 * raw message as a final original.eml attachment. The last suite also hands each fixture to
 * Python's email package and requires it to read the same body and parts.
 */
#include "mail/decoder.h"

#include <gtest/gtest.h>

#include "mail/message.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "support/test_support.h"
#include "support/python_email.h"

using namespace mail;
using Lines = std::vector<std::string>;

namespace {

// Each LF gets a CR put before it, so the tables can be written with plain \n; a CR LF pair
// already present would become CR CR LF.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void DecodeText(const std::string& text, TmsMessage& m) {
  platform::TMemoryStream in;
  in.WriteString(text);
  m.DecodeFromStream(in);
}

void DecodeFixture(const std::string& name, TmsMessage& m) {
  DecodeText(testsupport::ReadFile(std::string(PW_FIXTURES) + "/" + name), m);
}

std::string Data(const TmsAttItem& item) { return item.Data().DataString(); }

// The three body lines the decoder leaves when it gives up, with the error message as the middle
// one.
const Lines kRecovery(const std::string& error) {
  return {"The following error has been occured while processing the message:", error,
          "The original message will be stored as an attachment"};
}

// The text read before the error stays in Body, ahead of the error lines.
void ExpectRecovered(const TmsMessage& m, const std::string& error, const std::string& raw, Lines body_before = {}) {
  // The error lines follow whatever text had been read. The raw message must be the last
  // attachment, unencoded and typed message/rfc822, so attachments decoded before the failure can
  // come ahead of it.
  Lines body = body_before;
  for (const auto& l : kRecovery(error)) body.push_back(l);
  EXPECT_EQ(m.Body().Items(), body);
  ASSERT_GE(m.Attachments().Count(), 1);
  const TmsAttItem& original = m.Attachments()[m.Attachments().Count() - 1];
  EXPECT_EQ(original.FileName(), "original.eml");
  EXPECT_EQ(original.ContentType(), "message/rfc822");
  EXPECT_EQ(original.Encoding(), ae7Bit);
  EXPECT_EQ(Data(original), raw);
}

}  // namespace

// A multipart/mixed message with a quoted-printable text part. A soft line break joins two source
// lines into one body line, and a line beginning with a full stop keeps it. The PDF data covers
// all 256 byte values after its first line.
TEST(DecoderFixtures, MultipartMixedWithQuotedPrintableTextAndPdf) {
  TmsMessage m;
  DecodeFixture("multipart_mixed_qp_text_and_pdf.eml", m);
  EXPECT_EQ(m.Sender().Name(), "Alice M\xC3\xBCller");
  EXPECT_EQ(m.Sender().Address(), "alice@example.org");
  ASSERT_EQ(m.Recipients().Count(), 2);
  EXPECT_EQ(m.Recipients()[1].Name(), "Carol, C.");
  ASSERT_EQ(m.CC().Count(), 1);
  EXPECT_EQ(m.Subject(), "Quarterly report \xE2\x80\x93 final");
  EXPECT_EQ(m.Priority(), ptHigh);
  EXPECT_EQ(m.CharSet(), csISO8859);
  EXPECT_EQ(m.Body().Items(), (Lines{"Hi Bob,", "",
                                     "the report is attached. Gr\xC3\xBC\xC3\x9F"
                                     "e, and a long line that was wrapped by the "
                                     "sender's mailer with a soft break.",
                                     ".with a leading full stop"}));
  ASSERT_EQ(m.Attachments().Count(), 1);
  const TmsAttItem& pdf = m.Attachments()[0];
  EXPECT_EQ(pdf.FileName(), "Q4 report.pdf");
  EXPECT_EQ(pdf.ContentType(), "application/pdf");
  EXPECT_EQ(pdf.Encoding(), aeBase64);
  std::string expected = "%PDF-1.4\n";
  for (int i = 0; i < 256; ++i) expected += static_cast<char>(i);
  EXPECT_EQ(Data(pdf), expected);
  EXPECT_EQ(m.ContentType(), "multipart/mixed");
}

// The text/plain alternative becomes the body and the HTML alternative becomes attachment _alt.0.
// The image after them keeps its own file name.
TEST(DecoderFixtures, NestedAlternativeWithCommentedMimeVersion) {
  TmsMessage m;
  DecodeFixture("nested_alternative_apple_style.eml", m);
  EXPECT_EQ(m.Body().Items(), Lines{"Plain text version."});
  ASSERT_EQ(m.Attachments().Count(), 2);
  EXPECT_EQ(m.Attachments()[0].FileName(), "_alt.0");
  EXPECT_EQ(m.Attachments()[0].ContentType(), "text/html");
  EXPECT_EQ(Data(m.Attachments()[0]), "<html><body>HTML version.</body></html>");
  EXPECT_EQ(m.Attachments()[1].FileName(), "caf\xC3\xA9.png");
  EXPECT_EQ(m.Attachments()[1].ContentType(), "image/png");
  std::string png;
  for (int i = 0; i < 200; ++i) png += static_cast<char>(i);
  EXPECT_EQ(Data(m.Attachments()[1]), png);
}

// The uuencoded block is taken out of the plain text. The body keeps the lines before it, and the
// file becomes the single attachment.
TEST(DecoderFixtures, UuencodedFileInPlainText) {
  TmsMessage m;
  DecodeFixture("uuencoded_in_plain_text.eml", m);
  EXPECT_EQ(m.Encoding(), meUU);
  EXPECT_EQ(m.Body().Items(), (Lines{"Here is the file.", ""}));
  ASSERT_EQ(m.Attachments().Count(), 1);
  EXPECT_EQ(m.Attachments()[0].FileName(), "data.bin");
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += static_cast<char>((i * 7) % 256);
  EXPECT_EQ(Data(m.Attachments()[0]), expected);
}

// The body could not be split, but the headers had already been read, so the sender is still set.
// The raw fixture is the only attachment.
TEST(DecoderFixtures, MissingBoundaryKeepsTheRawMessage) {
  TmsMessage m;
  DecodeFixture("boundary_missing.eml", m);
  ExpectRecovered(m, "Cannot find boundary", testsupport::ReadFile(std::string(PW_FIXTURES) + "/boundary_missing.eml"));
  EXPECT_EQ(m.Attachments().Count(), 1);
  EXPECT_EQ(m.Sender().Address(), "a@example.com");
}

// The text read before the broken part stays in the body. The broken part itself does not appear
// among the attachments; they hold only the raw message.
TEST(DecoderFixtures, Base64WithABadCharacter) {
  TmsMessage m;
  DecodeFixture("base64_with_bad_character.eml", m);
  ExpectRecovered(m, "Error decoding the attachment",
                  testsupport::ReadFile(std::string(PW_FIXTURES) + "/base64_with_bad_character.eml"), {"Text."});
  EXPECT_EQ(m.Attachments().Count(), 1);  // the broken part is dropped
}

// Each case lists the expected body lines, every attachment in order as file name and data, and
// the message's content type after decoding. Texts are written with LF and turned into CR LF
// before decoding.
TEST(Decoder, MessageCases) {
  struct Case {
    const char* what;
    std::string text;
    Lines body;
    std::vector<std::pair<std::string, std::string>> attachments;  // name, data
    std::string content_type;
  } cases[] = {
      {"plain message", "From: a@x\nSubject: s\n\nline 1\n\nline 3\n", {"line 1", "", "line 3"}, {}, "text/plain"},
      {"comment after the version is still MIME",
       "From: a@x\nMime-Version: 1.0 (generated)\nContent-Type: text/plain\nContent-Transfer-Encoding: "
       "quoted-printable\n\nsoft=\nbreak\n",
       {"softbreak"},
       {},
       "text/plain"},
      {"other version reads as plain",
       "From: a@x\nMime-Version: 2.0\nContent-Transfer-Encoding: quoted-printable\n\nsoft=\n",
       {"soft="},
       {},
       "text/plain"},
      {"html text message",
       "From: a@x\nMime-Version: 1.0\nContent-Type: text/HTML; charset=us-ascii\n\n<p>x</p>\n",
       {"<p>x</p>"},
       {},
       "text/html"},
      {"latin-1 text converted to UTF-8",
       "From: a@x\nMime-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-1\n"
       "Content-Transfer-Encoding: quoted-printable\n\ncaf=E9\n",
       {"caf\xC3\xA9"},
       {},
       "text/plain"},
      {"base64 text message",
       "From: a@x\nMime-Version: 1.0\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\n"
       "b25lDQp0d28NCg==\n",
       {"one", "two"},
       {},
       "text/plain"},
      {"single part attachment",
       "From: a@x\nMime-Version: 1.0\nContent-Type: image/gif; name=\"p.gif\"\nContent-Transfer-Encoding: base64\n\n"
       "R0lGODlh\n",
       {},
       {{"p.gif", "GIF89a"}},
       "image/gif"},
      {"single part without a name",
       "From: a@x\nMime-Version: 1.0\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
       "QUJD\n",
       {},
       {{"att.0", "ABC"}},
       "application/octet-stream"},
      {"x-uue part",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "hi\n--b\nContent-Type: application/octet-stream; name=c.txt\nContent-Transfer-Encoding: x-uuencode\n\n"
       "begin 644 c.txt\n#0V%T\n`\nend\n--b--\n",
       {"hi"},
       {{"c.txt", "Cat"}},
       "multipart/mixed"},
      {"unnamed parts count attachments before them",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "hi\n--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\nQQ==\n--b\n"
       "Content-Transfer-Encoding: base64\n\nQg==\n--b--\n",
       {"hi"},
       {{"att.0", "A"}, {"att.1", "B"}},
       "multipart/mixed"},
      {"only a text part before the closing boundary",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\npreamble\n--b\n"
       "Content-Type: text/html; charset=us-ascii\n\n<p>x</p>\n--b--\nepilogue\n",
       {"<p>x</p>"},
       {},
       "text/html"},
      {"first part Base64 is an attachment",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
       "Content-Type: image/gif; name=g.gif\nContent-Transfer-Encoding: BASE64\n\nR0lGODlh\n--b--\n",
       {},
       {{"g.gif", "GIF89a"}},
       "image/gif"},
      {"multipart/alternative message names its parts _alt",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/alternative; boundary=b\n\n--b\n"
       "Content-Type: text/plain\n\nplain\n--b\nContent-Type: text/html\n\n<b>x</b>\n--b--\n",
       {"plain"},
       {{"_alt.0", "<b>x</b>"}},
       "multipart/alternative"},
      // Boundaries that are prefixes of each other are told apart.
      {"boundaries that are prefixes",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=ab\n\n--ab\n"
       "Content-Type: multipart/alternative; boundary=abc\n\n--abc\nContent-Type: text/plain\n\ntext\n--abc\n"
       "Content-Type: text/html\n\n--abcd is data\n--abc--\n--ab\nContent-Type: text/plain; name=n.txt\n\n"
       "--ab- also data\n--ab--\n",
       {"text"},
       {{"_alt.0", "--abcd is data"}, {"n.txt", "--ab- also data"}},
       "multipart/mixed"},
      {"missing closing boundary after an attachment is fine",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "hi\n--b\nContent-Type: text/plain; name=t.txt\n\nlast line",
       {"hi"},
       {{"t.txt", "last line\r\n"}},
       "multipart/mixed"},
      {"long 7bit lines are kept whole",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "hi\n--b\nContent-Type: text/plain; name=t.txt\n\n" +
           std::string(1000, 'x') + "\n--b--\n",
       {"hi"},
       {{"t.txt", std::string(1000, 'x')}},
       "multipart/mixed"},
      {"first part that is no text is an attachment",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/report; boundary=b\n\n--b\n"
       "Content-Type: message/delivery-status\n\nFinal-Recipient: rfc822; a@x\n--b\n"
       "Content-Type: text/plain\n\nnote\n--b--\n",
       {},
       {{"att.0", "Final-Recipient: rfc822; a@x"}, {"att.1", "note"}},
       "multipart/mixed"},
      {"first part attached as a text file is an attachment",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
       "Content-Type: text/plain\nContent-Disposition: attachment; filename=\"n.txt\"\n\nnotes\n--b--\n",
       {},
       {{"n.txt", "notes"}},
       "text/plain"},
      {"nested multipart after the text gives its leaves",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "hi\n--b\nContent-Type: multipart/mixed; boundary=c\n\n--c\nContent-Type: text/plain; name=one.txt\n\n1\n"
       "--c\nContent-Type: multipart/alternative; boundary=d\n\n--d\nContent-Type: text/plain\n\nplain\n--d\n"
       "Content-Type: text/html\n\n<p>html</p>\n--d--\n--c--\n--b\nContent-Type: text/plain; name=last.txt\n\n"
       "last\n--b--\n",
       {"hi"},
       {{"one.txt", "1"}, {"_alt.1", "plain"}, {"_alt.2", "<p>html</p>"}, {"last.txt", "last"}},
       "multipart/mixed"},
      {"nested multipart as the first part gives the body",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
       "Content-Type: multipart/related; boundary=c\n\n--c\nContent-Type: text/html\n\n<p>x</p>\n--c\n"
       "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\ncaf=E9\n--c--\n"
       "--b--\n",
       {"caf\xC3\xA9"},
       {{"att.0", "<p>x</p>"}},
       "multipart/mixed"},
      {"part without a type is named by its file's extension",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "hi\n--b\nContent-Disposition: attachment; filename=r.pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n--b--\n",
       {"hi"},
       {{"r.pdf", "%PD"}},
       "multipart/mixed"},
      {"mailbox separator line before the headers",
       "From jane@example.org Sat Dec 12 10:00:00 2026\nFrom: jane@example.org\nSubject: s\n\nbody\n",
       {"body"},
       {},
       "text/plain"},
      {"first boundary right under the header block",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n--b\nContent-Type: text/plain\n\n"
       "hi\n--b\nContent-Type: text/plain; name=t.txt\n\nfile\n--b--\n",
       {"hi"},
       {{"t.txt", "file"}},
       "multipart/mixed"},
      {"multipart named as a file is no multipart",
       "From: a@x\nMime-Version: 1.0\nContent-Type: text/plain; charset=us-ascii; format=multipart/x\n\nplain\n",
       {"plain"},
       {},
       "text/plain"},
  };
  // Unnamed parts are called att.N, or _alt.N inside multipart/alternative, where N is the number
  // of attachments already present. In the nested case one.txt is attachment 0, so the plain and
  // HTML alternatives after it become _alt.1 and _alt.2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    DecodeText(Crlf(c.text), m);
    EXPECT_EQ(m.Body().Items(), c.body);
    std::vector<std::pair<std::string, std::string>> got;
    // Attachment data ends without the line break that precedes the next boundary. A last line
    // that ends the text with no line break at all comes back with CR LF added, as the
    // missing-closing-boundary case expects.
    for (int i = 0; i < m.Attachments().Count(); ++i)
      got.emplace_back(m.Attachments()[i].FileName(), Data(m.Attachments()[i]));
    EXPECT_EQ(got, c.attachments);
    // In several cases with one part, the message takes that part's type (text/html, image/gif,
    // text/plain). A multipart/report reads back as multipart/mixed.
    EXPECT_EQ(m.ContentType(), c.content_type);
  }
}

// Each text fails at a different stage: a multipart without a boundary parameter, a part that
// never reaches its boundary, an inner section never closed, a uuencoded length beyond the table,
// and a Base64 body with a bad character. The error named and any text read before it are checked
// through ExpectRecovered.
TEST(Decoder, ErrorRecoveryCases) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
    Lines body_before = {};
  } cases[] = {
      {"no boundary parameter", "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed\n\ntext\n",
       "Cannot find boundary"},
      {"text part never ends",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\ntext without end\n",
       "Cannot find boundary",
       {"text without end"}},
      {"nested section never closes",
       "From: a@x\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
       "Content-Type: multipart/alternative; boundary=c\n\n--c\n\nplain\n--c\nContent-Type: text/html\n\nh\n",
       "Cannot find closing boundary",
       {"plain"}},
      {"uuencoded length beyond the table", "From: a@x\n\nbegin 644 x.bin\n~bad\n`\nend\n",
       "Error decoding the attachment"},
      {"base64 text body with a bad character",
       "From: a@x\nMime-Version: 1.0\nContent-Transfer-Encoding: base64\n\nnot base64!\n",
       "Error decoding the attachment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    // The raw text kept for comparison is the CR LF form actually decoded, since original.eml must
    // match it byte for byte.
    std::string raw = Crlf(c.text);
    DecodeText(raw, m);
    ExpectRecovered(m, c.error, raw, c.body_before);
  }
}

// A bad address in the headers does not turn into recovery lines as body errors do: the exception
// reaches the caller.
TEST(Decoder, HeaderErrorsReachTheCaller) {
  TmsMessage m;
  EXPECT_THROW(DecodeText("From: Jane <jane@x\r\n\r\nbody\r\n", m), platform::Exception);
}

// An article decodes the news headers Newsgroups and Path besides the usual body.
TEST(Decoder, ArticleHeaders) {
  TmsArticle a;
  platform::TMemoryStream in;
  in.WriteString("From: a@x\r\nNewsgroups: comp.x\r\nPath: p!q\r\nMessage-ID: <1@x>\r\nSubject: s\r\n\r\nbody\r\n");
  a.DecodeFromStream(in);
  EXPECT_EQ(a.NewsGroups(), "comp.x");
  EXPECT_EQ(a.Path(), "p!q");
  EXPECT_EQ(a.Body().Items(), Lines{"body"});
}

// The first part has no header lines, so its text t becomes the body. Each of the 100,000 Base64
// parts after it is an unnamed attachment, numbered att.0 to att.99999.
TEST(Decoder, HostileInputEndsInADefinedResult) {
  // 100,000 parts.
  std::string many =
      "From: a@x\r\nMime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nt\r\n";
  for (int i = 0; i < 100000; ++i) many += "--b\r\nContent-Transfer-Encoding: base64\r\n\r\nQQ==\r\n";
  many += "--b--\r\n";
  TmsMessage m;
  DecodeText(many, m);
  EXPECT_EQ(m.Attachments().Count(), 100000);
  EXPECT_EQ(m.Attachments()[99999].FileName(), "att.99999");

  // A 10 MB header line and a 10 MB body line.
  std::string huge(10'000'000, 'h');
  TmsMessage big;
  DecodeText("From: a@x\r\nX-Long: " + huge + "\r\nSubject: " + huge + "\r\n\r\n" + huge, big);
  // The 10,000,000-byte Subject is cut to 255 bytes, as address parts are. The body line of the
  // same length is kept whole, and the equally long X-Long header does not stop decoding.
  EXPECT_EQ(big.Subject().size(), 255u);
  ASSERT_EQ(big.Body().Count(), 1);
  EXPECT_EQ(big.Body()[0].size(), huge.size());

  // NUL bytes and a uuencoded length larger than its line.
  TmsMessage nul;
  DecodeText("From: a@x\r\n\r\n" + std::string("before\0after", 12) + "\r\nbegin 644 n.bin\r\nM0V%T\r\n`\r\nend\r\n",
             nul);
  // The NUL bytes stay inside the body line. The uuencoded line whose length promises more than it
  // holds yields only the bytes it carries.
  ASSERT_EQ(nul.Attachments().Count(), 1);
  EXPECT_EQ(Data(nul.Attachments()[0]), "Cat");
  EXPECT_EQ(nul.Body()[0], std::string("before\0after", 12));

  // Nothing at all.
  TmsMessage empty;
  // An empty stream decodes to a message with no body lines and no attachments rather than
  // raising.
  DecodeText("", empty);
  EXPECT_EQ(empty.Body().Count(), 0);
  EXPECT_EQ(empty.Attachments().Count(), 0);
}

// Mail written by Python's email package: encoded-word names, a long encoded subject, a
// multipart/alternative body and two file attachments. The text attachment keeps its CR LF line
// ends in the data.
TEST(DecoderFixtures, MessageWrittenByPythonsEmailPackage) {
  TmsMessage m;
  DecodeFixture("python_email_alternative_and_attachments.eml", m);
  EXPECT_EQ(m.Sender().Name(),
            "Zo\xC3\xAB \xC3\x89"
            "crivain");
  ASSERT_EQ(m.Recipients().Count(), 2);
  EXPECT_EQ(m.Recipients()[1].Name(), "Doe, Jane");
  EXPECT_EQ(m.Subject(),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x80\x93 a rather long subject line that Python folds and "
            "encodes for us, with \xC3\xBCn\xC3\xAF"
            "c\xC3\xB6"
            "d\xC3\xA9");
  EXPECT_EQ(m.Body().Items(), (Lines{"Hallo Bob,", "",
                                     "Gr\xC3\xBC\xC3\x9F"
                                     "e aus K\xC3\xB6ln.",
                                     ".a line with a leading dot"}));
  ASSERT_EQ(m.Attachments().Count(), 3);
  EXPECT_EQ(m.Attachments()[0].FileName(), "_alt.0");
  EXPECT_EQ(m.Attachments()[0].ContentType(), "text/html");
  EXPECT_EQ(Data(m.Attachments()[0]),
            "<p>Gr\xC3\xBC\xC3\x9F"
            "e aus <b>K\xC3\xB6ln</b></p>\r\n");
  EXPECT_EQ(m.Attachments()[1].FileName(),
            "donn\xC3\xA9"
            "es.bin");
  std::string bytes;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  EXPECT_EQ(Data(m.Attachments()[1]), bytes);
  EXPECT_EQ(m.Attachments()[2].FileName(), "notes.txt");
  EXPECT_EQ(Data(m.Attachments()[2]), "plain attachment\r\nsecond line\r\n");
}

namespace {

// An attachment as the real-world cases compare it; the defaulted operator== compares name, type
// and data together.
struct Part {
  std::string name, type, data;
  bool operator==(const Part&) const = default;
};

// Prints the data through gtest's printer so binary bytes appear escaped in failure messages.
std::ostream& operator<<(std::ostream& os, const Part& p) {
  return os << "{" << p.name << ", " << p.type << ", " << testing::PrintToString(p.data) << "}";
}

std::vector<Part> PartsOf(const TmsMessage& m) {
  std::vector<Part> parts;
  for (int i = 0; i < m.Attachments().Count(); ++i)
    parts.push_back({m.Attachments()[i].FileName(), m.Attachments()[i].ContentType(), Data(m.Attachments()[i])});
  return parts;
}

// The data holds a line reading --outer between CR LF pairs and ends with a lone LF. A
// boundary-like line and mixed line ends inside a part must therefore come through unchanged.
std::string InnermostBytes() {
  std::string bytes;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\r\n--outer\r\n";
  for (int i = 255; i >= 0; --i) bytes += static_cast<char>(i);
  return bytes + "\n";
}

std::string LogoBytes() {
  std::string bytes;
  for (int i = 0; i < 150; ++i) bytes += static_cast<char>((i * 3) % 256);
  return bytes;
}

// One fixture with the body lines and the ordered parts that both readers must produce.
struct RealWorldCase {
  const char* fixture;
  Lines body;
  std::vector<Part> parts;
};

// Mail as real mailers write it; each row also goes through Python's email
// package, which must read the same body and parts.
const RealWorldCase kRealWorld[] = {
    {"part_type_kept_despite_file_extension.eml",
     {"The figures."},
     {{"figures.csv", "application/vnd.ms-excel", "a;b\r\n1;2\r\n"}}},
    {"filename_of_disposition_wins_over_name.eml",
     {"Your invoice."},
     {{"Invoice 42.pdf", "application/pdf", "%PDF-1.4\n%%EOF\n"}}},
    {"header_block_ends_at_text_line.eml", {"subscribe me please", "Thanks, Jane"}, {}},
    {"part_header_block_ends_at_text_line.eml",
     {"The text follows its header at once.", "Second line."},
     {{"a.bin", "application/octet-stream", std::string("\0\1\2", 3)}}},
    {"content_type_without_subtype.eml", {"Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln"}, {}},
    {"part_content_type_without_subtype.eml", {"See the notes."}, {{"notes", "text/plain", "plain notes"}}},
    {"nested_multipart_innermost_attachment.eml",
     {"Hello, the plan is attached. Gr\xC3\xBC\xC3\x9F" "e"},
     {{"_alt.0", "text/html", "<p>Hello, the plan is attached. <img src=\"cid:logo\"></p>"},
      {"att.1", "image/png", LogoBytes()},
      {"notes.txt", "text/plain", "first note\r\nsecond note"},
      {"inner.bin", "application/octet-stream", InnermostBytes()}}},
};

class RealWorldMail : public ::testing::TestWithParam<RealWorldCase> {};

// The decoder's own reading is checked against the row first, then Python's reading of the same
// text.
TEST_P(RealWorldMail, ReadAsPythonReadsIt) {
  const RealWorldCase& c = GetParam();
  const std::string text = testsupport::ReadFile(std::string(PW_FIXTURES) + "/" + c.fixture);
  TmsMessage m;
  DecodeText(text, m);
  EXPECT_EQ(m.Body().Items(), c.body);
  EXPECT_EQ(PartsOf(m), c.parts);

  const PythonReading py = ReadWithPython(text);
  std::string body;
  for (const auto& line : c.body) body += (body.empty() ? "" : "\r\n") + line;
  // Python's body may end in several CR LF pairs. All are removed, and the expected lines are
  // joined by CR LF with none after the last.
  std::string py_body = py.One("body");
  while (py_body.size() >= 2 && py_body.compare(py_body.size() - 2, 2, "\r\n") == 0) py_body.resize(py_body.size() - 2);
  EXPECT_EQ(py_body, body);
  // Each part line from Python holds the type, a tab and the file name. The part-data entries line
  // up with these lines by index.
  const Lines py_parts = py.All("part"), py_data = py.All("part-data");
  ASSERT_EQ(py_parts.size(), c.parts.size());
  for (size_t i = 0; i < c.parts.size(); ++i) {
    const std::string named = py_parts[i].substr(py_parts[i].find('\t') + 1);
    EXPECT_EQ(py_parts[i].substr(0, py_parts[i].find('\t')), c.parts[i].type);
    // A name is compared only where Python gives one, so parts the decoder names itself, such as
    // att.N and _alt.N, are checked by type and data alone.
    if (!named.empty()) {
      EXPECT_EQ(named, c.parts[i].name);
    }
    EXPECT_EQ(py_data[i], c.parts[i].data);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealWorldMail, ::testing::ValuesIn(kRealWorld), [](const auto& info) {
  std::string name = info.param.fixture;
  return name.substr(0, name.find('.'));
});

}  // namespace
