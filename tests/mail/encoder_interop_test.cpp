// Every message the encoder writes must read back in a mail reader nobody
// here wrote: Python's email package.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "mail/encoded_words.h"
#include "mail/message.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "support/python_email.h"
#include "mail/add_attachment.h"

using namespace mail;
using Lines = std::vector<std::string>;

namespace {

// One attachment of an interop case. Check passes name, data and type to AddAttachment, compares
// type (or, when it is empty, the type a probe item derives from the name) and the directory-free
// name against Python's part listing, and takes the data of an is_body entry as the expected
// message text instead of as a part.
struct Att {
  std::string name;
  std::string data;
  // An empty type makes Check use probe.ContentType() for the expected part type, so the name
  // alone decides it.
  std::string type = "";      // overrides the type the name gives
  // When false, Check expects Python to list the part with an empty file name.
  bool named_in_mail = true;  // parts of an alternative section carry no name
  bool is_body = false;       // the part a reader shows as the message text
};

// One message sent through Python: the sender's display name, the body lines, the attachments and
// the subject and encoding set on the message. With meUU, Check compares only the headers and the
// body text and skips the part listing.
struct Case {
  const char* what;
  std::string sender_name;
  Lines body;
  std::vector<Att> attachments;
  std::string subject = "Interop";
  TMsgEncoding encoding = meMIME;
};

// Deterministic bytes of any value: each character is the low byte of one mt19937 draw, so one
// seed always gives the same data and a failing case repeats exactly.
std::string Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Turns every CRLF into LF and leaves lone CRs alone, e.g. "a\r\nb\r\n" becomes "a\nb\n". Python
// hands some texts back with its own line ends, so both sides pass through this before they are
// compared.
std::string Unix(std::string s) {
  for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.replace(p, 2, "\n");
  return s;
}

// Builds the message from the case, encodes it to memory and compares what Python reads with what
// was put in. The recipients cover a name with a comma, which has to be quoted to stay one
// mailbox, a CC with an empty name and a BCC, which must not be written at all.
void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  TmsMessage m;
  m.Sender().SetAddress("list@example.com");
  m.Sender().SetName(c.sender_name);
  m.Recipients().AddAddress("ann@example.com", "Ann Example");
  m.Recipients().AddAddress("bob@example.org", "Doe, Bob");
  m.CC().AddAddress("cc@example.net", "");
  m.BCC().AddAddress("secret@example.com", "Secret");
  m.SetSubject(c.subject);
  m.SetEncoding(c.encoding);
  for (const auto& l : c.body) m.Body().Add(l);
  for (const auto& a : c.attachments) mail_test::AddAttachment(m, a.name, a.data, a.type);
  platform::TMemoryStream out;
  m.EncodeToStream(out);
  std::string text = out.DataString();
  PythonReading py = ReadWithPython(text);

  // Any defect Python reports means the message is malformed, and the encoded text is printed to
  // show it.
  EXPECT_EQ(py.All("defect"), Lines{}) << text;
  EXPECT_EQ(py.One("from"), c.sender_name + " <list@example.com>");
  EXPECT_EQ(py.All("to"), (Lines{"Ann Example <ann@example.com>", "Doe, Bob <bob@example.org>"}));
  // An empty display name still leaves the blank before the angle brackets in Python's rendering.
  EXPECT_EQ(py.All("cc"), Lines{" <cc@example.net>"});
  EXPECT_EQ(py.All("bcc"), Lines{});
  EXPECT_EQ(py.One("subject"), c.subject);
  // Date and Message-ID change from one encoding to the next, so only their presence is checked.
  EXPECT_EQ(py.One("date"), "yes");
  EXPECT_FALSE(py.One("message-id").empty());

  std::string body;
  for (const auto& l : c.body) body += l + "\n";
  // A uuencoded message carries its files after the text, so the body lines need only appear
  // somewhere in what Python reads as the body.
  if (c.encoding == meUU) {
    // No MIME: the whole text after the headers is the body.
    EXPECT_NE(Unix(py.One("body")).find(body), std::string::npos);
    return;
  }
  // An is_body attachment is the text a reader shows, so its data, with LF line ends, replaces the
  // expected body; every other attachment is expected as a part, in order.
  std::vector<Att> expected;
  for (const auto& a : c.attachments) {
    if (a.is_body)
      body = Unix(a.data);
    else
      expected.push_back(a);
  }
  EXPECT_EQ(Unix(py.One("body")), body) << text;

  // The two lists are paired up to the shorter length, and the size check that follows stops the
  // test before expected is indexed past its end when Python finds a different number of parts.
  Lines parts = py.All("part"), data = py.All("part-data");
  // Python lists the body among the parts when it is no attachment.
  std::vector<std::pair<std::string, std::string>> got;
  for (size_t i = 0; i < parts.size() && i < data.size(); ++i) got.emplace_back(parts[i], data[i]);
  ASSERT_EQ(got.size(), expected.size()) << text;
  for (size_t i = 0; i < got.size(); ++i) {
    const Att& a = expected[i];
    // A fresh item with only the file name set gives the type the encoder would choose from that
    // name.
    TmsAttItem probe;
    probe.SetFileName(a.name);
    std::string type = a.type.empty() ? probe.ContentType() : a.type;
    // FileNamePart drops the directory, e.g. "C:\\docs\\notes.txt" is expected as "notes.txt".
    std::string name = a.named_in_mail ? FileNamePart(a.name) : "";
    // Python lists each part as its content type, a tab and its file name.
    EXPECT_EQ(got[i].first, type + "\t" + name) << i;
    // Python writes an attached message out again in its own line ends;
    // every other part must come back byte for byte.
    if (type == "message/rfc822")
      EXPECT_EQ(Unix(got[i].second), Unix(a.data)) << i;
    else
      EXPECT_EQ(got[i].second, a.data) << i;
  }
}

}  // namespace

TEST(EncoderInterop, PythonReadsEveryMessageBack) {
  // Eighty words of 6 or 7 bytes each: 10 × 6 + 70 × 7 = 550 bytes, far past a 76-character line,
  // so the body has to be wrapped or encoded to travel.
  std::string long_line;
  for (int i = 0; i < 80; ++i) long_line += "word" + std::to_string(i) + " ";
  // The cases cover quoting of names with full stops, lines starting with a dot, long and
  // non-ASCII lines, attachments of every shape (57 bytes is exactly one Base64 line), HTML and
  // alternative bodies, and uuencoding.
  const Case cases[] = {
      {"plain ascii", "The List", {"Hello,", "", "second paragraph"}, {}},
      {"full stops in names", "J.R. Smith", {"x"}, {}},
      {"dot lines are kept", "List", {".", ".com is a domain", "..", "end."}, {}},
      {"long lines", "List", {long_line, "short", long_line + "  "}, {}},
      {"utf-8 text",
       "J\xC3\xB6rg M\xC3\xBCller",
       {"Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 -- ", "-- "},
       {},
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"body and attachments",
       "List",
       {"See attached."},
       {{"C:\\docs\\notes.txt", "one\r\ntwo\r\n"},
        {"/tmp/random.bin", Random(1000, 1)},
        {"empty.bin", ""},
        {"exact.bin", Random(57, 2)},
        {"fwd.eml", "Subject: inner\r\n\r\ninner body\r\n"}}},
      {"attachments only", "List", {}, {{"a.gif", "GIF89a" + Random(300, 3)}, {"b.pdf", "%PDF-1.4"}}},
      {"one attachment alone", "List", {}, {{"only.zip", Random(5000, 4)}}},
      {"non-ascii file name", "List", {"x"}, {{"r\xC3\xA9sum\xC3\xA9 \"final\".pdf", Random(100, 5)}}},
      {"html body", "List", {}, {{"_htmbody.htm", "<p>Hi</p>\r\n", "", false, true}}},
      {"alternative inside mixed",
       "List",
       {"plain version"},
       {{"_alt.0", "<p>html version</p>\r\n", "text/html", false}, {"report.pdf", Random(200, 6)}}},
      {"alternative only",
       "List",
       {},
       {{"_alt.0", "plain\r\n", "text/plain", false, true}, {"_alt.1", "<b>rich</b>\r\n", "text/html", false}}},
      {"uuencoded", "List", {"Files follow."}, {{"a.bin", Random(100, 7)}}, "Interop", meUU},
  };
  // Each case is checked on its own trace, so a failure names the case.
  for (const auto& c : cases) Check(c);
}

namespace {

// The smallest set of addresses a message needs: a sender and one recipient, with names the caller
// can choose.
void Address(TmsMessage& m, const std::string& sender_name = "The List", const std::string& recipient_name = "Ann") {
  m.Sender().SetAddress("list@example.com");
  m.Sender().SetName(sender_name);
  m.Recipients().AddAddress("ann@example.com", recipient_name);
}

std::string EncodeText(TmsMessage& m) {
  platform::TMemoryStream out;
  m.EncodeToStream(out);
  return out.DataString();
}

// Feeds an encoded text to our own decoder, for the round trips beside Python's reading.
void DecodeText(const std::string& text, TmsMessage& back) {
  platform::TMemoryStream in;
  in.WriteString(text);
  back.DecodeFromStream(in);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// A file attached as text decodes to exactly its bytes, in Python's reader
// and in ours, whether it is the whole message or a part beside the text.
TEST(EncoderInterop, TextAttachmentsReadBackToExactlyTheirBytes) {
  // One text file attached either alone or beside a body line; the name has no directory, so it
  // comes back unchanged.
  struct Case {
    const char* what;
    std::string name;
    std::string data;
    // Empty means Python must find no charset parameter on the part; HTML parts declare utf-8 even
    // when their text is ASCII.
    std::string charset;  // declared by the part
  } cases[] = {
      {"empty file", "empty.txt", "", ""},
      {"no final line break", "notes.txt", "one\r\ntwo", ""},
      {"final line break", "notes.txt", "one\r\ntwo\r\n", ""},
      {"only line breaks", "breaks.txt", "\r\n\r\n", ""},
      {"bare LF line ends", "unix.txt", "one\ntwo\n", ""},
      {"bare LF at the very end", "lf.txt", "line\r\nend\n", ""},
      {"a large file with LF line ends", "big.txt", Repeat("a line of a unix text file\n", 1500), ""},
      {"lone CRs", "cr.txt", "a\rb\r", ""},
      {"blanks at line ends", "blank.txt", "tab\t\r\nspace \r\nlast ", ""},
      {"text that looks encoded", "eq.txt", "=3D is not =\r\n=?utf-8?Q?x?=\r\n", ""},
      {"boundary-like and dot lines", "mime.txt", "--=_abc\r\n.\r\n..\r\n--=_abc--", ""},
      {"long paragraph", "long.txt", Repeat("word ", 60) + "end", ""},
      {"utf-8", "de.txt", "Gr\xC3\xBC\xC3\x9F" "e\r\n", "utf-8"},
      {"latin-1", "fr.txt", "caf\xE9", "iso-8859-1"},
      {"html", "page.html", "<p>K\xC3\xB6ln</p>", "utf-8"},
      {"ascii html", "page.htm", "<p>x</p>\r\n", "utf-8"},
  };
  for (const auto& c : cases) {
    // Each file is sent twice: once as the whole message and once as a part beside a one-line
    // text, since the two take different paths in the encoder.
    for (bool alone : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (alone ? ", alone" : ", beside a text"));
      TmsMessage m;
      Address(m);
      m.SetSubject("File");
      if (!alone) m.Body().Add("See the file.");
      mail_test::AddAttachment(m, c.name, c.data);
      std::string text = EncodeText(m);
      // The type is read from the item after encoding, so the test accepts whatever type the
      // encoder gives the name and checks only that Python sees the same one.
      std::string type = m.Attachments()[0].ContentType();

      PythonReading py = ReadWithPython(text);
      EXPECT_EQ(py.All("defect"), Lines{}) << text;
      // Exactly one part, the file under its own name; the text line is Python's body and is not
      // listed.
      EXPECT_EQ(py.All("part"), Lines{type + "\t" + c.name}) << text;
      EXPECT_EQ(py.All("part-data"), Lines{c.data}) << text;
      EXPECT_EQ(py.All("part-charset"), Lines{c.charset}) << text;

      TmsMessage back;
      DecodeText(text, back);
      // Our decoder must also return exactly one attachment with the same bytes, and the body only
      // when one was sent.
      ASSERT_EQ(back.Attachments().Count(), 1) << text;
      EXPECT_EQ(back.Attachments()[0].FileName(), c.name);
      EXPECT_EQ(back.Attachments()[0].Data().DataString(), c.data) << text;
      EXPECT_EQ(back.Body().Items(), alone ? Lines{} : Lines{"See the file."});
    }
  }
}

// An attached message goes as message/rfc822 in 7bit when 7bit lines carry it
// unchanged; otherwise as application/octet-stream in Base64 under its own
// name, so no relay rewrites it.
TEST(EncoderInterop, AttachedMessagesArriveUnchanged) {
  // An inner message with its own multipart structure and boundary "=_inner", which must stay
  // intact inside the outer message.
  const std::string inner_multipart =
      "Subject: inner\r\nMime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"=_inner\"\r\n\r\n"
      "--=_inner\r\nContent-Type: text/plain\r\n\r\ninner text\r\n--=_inner--\r\n";
  // One attached message; type and encoding are what its part header must say. The table shows the
  // rule: a message whose last line has no break goes as 7bit beside a text but as Base64 bytes
  // when alone.
  struct Case {
    const char* what;
    std::string data;
    bool alone;
    std::string type;  // what the part says it is
    std::string encoding;
  } cases[] = {
      {"7-bit clean", "From: a@example.com\r\nSubject: inner\r\n\r\nbody\r\n", false, "message/rfc822", "7bit"},
      {"7-bit clean, alone", "Subject: inner\r\n\r\nbody\r\n", true, "message/rfc822", "7bit"},
      {"no final line break", "Subject: inner\r\n\r\nbody", false, "message/rfc822", "7bit"},
      {"no final line break, alone", "Subject: inner\r\n\r\nbody", true, "application/octet-stream", "Base64"},
      {"a multipart of its own", inner_multipart, false, "message/rfc822", "7bit"},
      {"8-bit bytes", "Subject: Gr\xC3\xBC\xC3\x9F" "e\r\n\r\nK\xC3\xB6ln\r\n", false, "application/octet-stream",
       "Base64"},
      {"8-bit bytes, alone", "Subject: x\r\n\r\nK\xC3\xB6ln\r\n", true, "application/octet-stream", "Base64"},
      {"a line over 998 octets", "Subject: x\r\n\r\n" + std::string(1200, 'x') + "\r\n", false,
       "application/octet-stream", "Base64"},
      {"LF line ends", "Subject: x\n\nbody\n", false, "application/octet-stream", "Base64"},
      {"a NUL byte", "Subject: x\r\n\r\na" + std::string(1, '\0') + "b\r\n", false, "application/octet-stream", "Base64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    Address(m);
    m.SetSubject("Forward");
    if (!c.alone) m.Body().Add("Forwarded.");
    mail_test::AddAttachment(m, "fwd.eml", c.data);
    std::string text = EncodeText(m);
    // The type line with the name and the transfer-encoding line must follow each other directly.
    EXPECT_NE(text.find("Content-Type: " + c.type + "; name=\"fwd.eml\"\r\nContent-Transfer-Encoding: " + c.encoding +
                        "\r\n"),
              std::string::npos)
        << text;

    PythonReading py = ReadWithPython(text);
    EXPECT_EQ(py.All("defect"), Lines{}) << text;
    EXPECT_EQ(py.All("part"), Lines{c.type + "\tfwd.eml"});
    Lines data = py.All("part-data");
    ASSERT_EQ(data.size(), 1u);
    // Python writes an attached message out again in its own line ends.
    if (c.type == "message/rfc822")
      EXPECT_EQ(Unix(data[0]), Unix(c.data));
    else
      EXPECT_EQ(data[0], c.data);

    TmsMessage back;
    DecodeText(text, back);
    ASSERT_EQ(back.Attachments().Count(), 1) << text;
    EXPECT_EQ(back.Attachments()[0].FileName(), "fwd.eml");
    // Our decoder must return the bytes that were attached, NUL and LF line ends included,
    // whichever encoding was chosen.
    EXPECT_EQ(back.Attachments()[0].Data().DataString(), c.data);
  }
}

// Every HTML part names its character set, so its text reads as written.
TEST(EncoderInterop, HtmlPartsDeclareTheirCharset) {
  // "Köln" in UTF-8: the two-byte ö makes every text that contains it non-ASCII.
  const std::string koeln = "K\xC3\xB6ln";
  // A body given as lines, a message type or attachments named "_htmbody.htm" or "_alt.N";
  // body_type and body_text are what Python takes as the body, and part_charsets the charsets of
  // the parts beside it.
  struct Case {
    const char* what;
    Lines body;
    std::string content_type;  // of the message, when set
    std::vector<Att> attachments;
    std::string body_type, body_text;
    Lines part_charsets;  // of the parts beside the body
  } cases[] = {
      {"html body", {"<p>" + koeln + "</p>"}, "text/html", {}, "text/html", "<p>" + koeln + "</p>\n", {}},
      {"ascii html body", {"<p>x</p>"}, "text/html", {}, "text/html", "<p>x</p>\n", {}},
      {"html file as the body",
       {},
       "",
       {{"_htmbody.htm", "<p>" + koeln + "</p>\r\n"}},
       "text/html",
       "<p>" + koeln + "</p>\n",
       {}},
      {"html alternative beside the text",
       {koeln},
       "",
       {{"_alt.0", "<p>" + koeln + "</p>\r\n", "text/html"}},
       "text/plain",
       koeln + "\n",
       {"utf-8"}},
      {"alternative only",
       {},
       "",
       {{"_alt.0", koeln + "\r\n", "text/plain"}, {"_alt.1", "<b>" + koeln + "</b>\r\n", "text/html"}},
       "text/plain",
       koeln + "\r\n",
       {"utf-8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    Address(m);
    m.SetSubject("Html");
    for (const auto& l : c.body) m.Body().Add(l);
    // The message's own type is set only when the case names one; otherwise the attachments decide
    // the structure.
    if (!c.content_type.empty()) m.SetContentType(c.content_type);
    for (const auto& a : c.attachments) mail_test::AddAttachment(m, a.name, a.data, a.type);
    std::string text = EncodeText(m);
    PythonReading py = ReadWithPython(text);
    EXPECT_EQ(py.All("defect"), Lines{}) << text;
    EXPECT_EQ(py.One("body-type"), c.body_type) << text;
    // Python must find utf-8 as the body's charset in every case, the ASCII-only HTML body
    // included.
    EXPECT_EQ(py.One("body-charset"), "utf-8") << text;
    EXPECT_EQ(Unix(py.One("body")), Unix(c.body_text)) << text;
    EXPECT_EQ(py.All("part-charset"), c.part_charsets) << text;
  }
}

namespace {

// The header block's fields, continuation lines joined to their field.
std::vector<Lines> HeaderFields(const std::string& text) {
  // Splits the text at CRLF up to the first empty line; a line starting with a blank or tab joins
  // the field before it. E.g. "Subject: a\r\n b\r\n\r\nbody" gives one field {"Subject: a", " b"}.
  // A continuation with no field before it starts a field of its own.
  std::vector<Lines> fields;
  size_t start = 0;
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2) {
    std::string line = text.substr(start, p - start);
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !fields.empty())
      fields.back().push_back(line);
    else
      fields.push_back({line});
  }
  return fields;
}

}  // namespace

// Text in a subject or display name that a reader would decode (8-bit bytes,
// or what looks like an encoded word) goes out in encoded words, so every
// reader shows what was written. Two encoded words side by side are split
// after a space where the text has one, and their lines stay within 76
// characters.
TEST(EncoderInterop, HeaderTextReadsBackAsWritten) {
  // German text with non-ASCII letters and spaces between words; the runs below have either no
  // spaces at all or nothing but non-ASCII words.
  const std::string german = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, ";
  std::string no_spaces;
  for (int i = 0; i < 70; ++i) no_spaces += "\xC3\xA9";
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ";  // "Privet "
  // One subject, sender name and recipient name, each sent and read back by Python and by our
  // decoder.
  struct Case {
    const char* what;
    std::string subject, sender_name, recipient_name;
    bool spaced = true;  // every split between two words can fall after a space
    // Python keeps the fold between two encoded words of a name as a blank,
    // where RFC 2047 (and our reader) drops it; names too long for one word
    // and without plain words to stand between come back with extra blanks.
    bool python_names_exact = true;
  } cases[] = {
      {"subject that is an encoded word", "=?utf-8?B?SGVsbG8=?=", "The List", "Ann"},
      {"encoded word inside a subject", "Re: =?iso-8859-1?q?caf=E9?= news", "The List", "Ann"},
      {"sender name that looks encoded", "News", "=?utf-8?Q?The_Boss?=", "Ann"},
      {"recipient name that looks encoded", "News", "The List", "=?utf-8?B?QWRtaW4=?= Admin"},
      {"a long run of them in a name", "News", "The List", "=?utf-8?B?QWRtaW4=?= <admin@example.org>", true, false},
      {"long ascii subject", "=? " + Repeat("several words ", 14), "The List", "Ann"},
      {"long texts everywhere", Repeat(german, 10), Repeat(german, 4) + "Ende", Repeat(german, 5) + "Ende"},
      {"a name without plain words", "News", Repeat(cyrillic, 8) + "!", "Ann", true, false},
      {"no spaces to split at", no_spaces, no_spaces, "Ann", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    Address(m, c.sender_name, c.recipient_name);
    m.SetSubject(c.subject);
    m.Body().Add("b");
    std::string text = EncodeText(m);

    // Only words of the form =?utf-8?Q?...?= are collected; words in any other form are not
    // checked for where they split.
    const std::regex word("=\\?utf-8\\?Q\\?[^?]*\\?=");
    for (const auto& field : HeaderFields(text)) {
      std::string joined;
      for (const auto& line : field) joined += line;
      // Fields with no encoded word are skipped; in the others every physical line must stay
      // within 76 characters.
      if (joined.find("=?") == std::string::npos) continue;
      for (const auto& line : field) EXPECT_LE(line.size(), 76u) << line;
      std::vector<std::smatch> words;
      // The matches are taken in the field with its lines joined, so their positions give what
      // stands between two words.
      for (auto it = std::sregex_iterator(joined.begin(), joined.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(*it);
      // Where only blanks stand between two encoded words, the first must decode to text ending in
      // a space, i.e. the encoder split the text after a space. Cases that have no space to split
      // at turn this check off.
      for (size_t i = 0; c.spaced && i + 1 < words.size(); ++i) {
        // The end of one word and the start of the next bound the text between them.
        size_t end = static_cast<size_t>(words[i].position() + words[i].length());
        std::string between = joined.substr(end, static_cast<size_t>(words[i + 1].position()) - end);
        if (between.find_first_not_of(' ') != std::string::npos) continue;  // a plain word stands between
        EXPECT_EQ(DecodeHeaderWords(words[i].str()).back(), ' ') << words[i].str() << " in " << field[0];
      }
    }

    PythonReading py = ReadWithPython(text);
    EXPECT_EQ(py.All("defect"), Lines{}) << text;
    EXPECT_EQ(py.One("subject"), c.subject) << text;
    // Python keeps folds between encoded words of a name as blanks, so the names are compared only
    // for the cases marked exact.
    if (c.python_names_exact) {
      EXPECT_EQ(py.One("from"), c.sender_name + " <list@example.com>") << text;
      EXPECT_EQ(py.All("to"), Lines{c.recipient_name + " <ann@example.com>"}) << text;
    }

    // Our decoder must give back every text exactly as it was set, the cases Python reads
    // differently included.
    TmsMessage back;
    DecodeText(text, back);
    EXPECT_EQ(back.Subject(), c.subject);
    EXPECT_EQ(back.Sender().Name(), c.sender_name);
    EXPECT_EQ(back.Sender().Address(), "list@example.com");
    ASSERT_EQ(back.Recipients().Count(), 1);
    EXPECT_EQ(back.Recipients()[0].Name(), c.recipient_name);
    EXPECT_EQ(back.Recipients()[0].Address(), "ann@example.com");
  }
}

// A formatted body reads back as two alternatives: the plain text a reader
// without HTML shows, unchanged, and the HTML to its last byte, non-ASCII
// text and lines far longer than SMTP carries included; attachments beside
// them stay whole. No line of the message exceeds 998 octets.
TEST(EncoderInterop, HtmlBodyArrivesBesideThePlainText) {
  // 3000 letters in one line is three times the 998 octets a mail line may hold, so the HTML can
  // only arrive whole if the encoder breaks it with soft line breaks.
  const std::string long_paragraph = "<p>" + std::string(3000, 'w') + " K\xC3\xB6ln</p>";
  const std::string binary = Random(700, 5);
  // tree is the content type of every part in the order Python walks them, outermost first.
  struct Case {
    const char* what;
    Lines body;
    std::string html;
    std::vector<Att> attachments;
    Lines tree;
  } cases[] = {
      {"ascii, alone",
       {"Dear readers,", "the tulips are out."},
       "<html><body><p><b>Dear</b> readers,</p>\r\n<p>the tulips are out.</p></body></html>\r\n",
       {},
       {"multipart/alternative", "text/plain", "text/html"}},
      {"non-ASCII text and a long line",
       {"Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", std::string(3000, 'w') + " K\xC3\xB6ln"},
       "<p>Gr\xC3\xBC\xC3\x9F" "e aus <i>K\xC3\xB6ln</i></p>\r\n" + long_paragraph,
       {},
       {"multipart/alternative", "text/plain", "text/html"}},
      {"with attachments",
       {"See the plan."},
       "<p>See the <a href=\"https://example.org/plan?a=1&amp;b=2\">plan</a>.</p>\r\n",
       {{"plan.bin", binary}, {"notes.txt", "first\r\nsecond"}},
       {"multipart/mixed", "multipart/alternative", "text/plain", "text/html", "application/octet-stream",
        "text/plain"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    m.Sender().SetAddress("list@example.com");
    m.Recipients().AddAddress("ann@example.com", "Ann");
    m.SetSubject("Formatted");
    for (const auto& l : c.body) m.Body().Add(l);
    // The HTML goes beside the plain lines set just before it.
    m.SetHtmlBody(c.html);
    for (const auto& a : c.attachments) mail_test::AddAttachment(m, a.name, a.data, a.type);
    platform::TMemoryStream out;
    m.EncodeToStream(out);
    std::string text = out.DataString();
    PythonReading py = ReadWithPython(text);

    EXPECT_EQ(py.All("defect"), Lines{}) << text;
    EXPECT_EQ(py.All("tree"), c.tree) << text;
    std::string body;
    for (const auto& l : c.body) body += l + "\n";
    EXPECT_EQ(py.One("body-type"), "text/plain");
    EXPECT_EQ(py.One("body-charset"), "utf-8");
    EXPECT_EQ(Unix(py.One("body")), body);
    Lines parts = py.All("part"), data = py.All("part-data"), charsets = py.All("part-charset");
    // Python's parts are the HTML first, then the attachments; the plain text is the body and is
    // not among them.
    ASSERT_EQ(parts.size(), 1 + c.attachments.size()) << text;
    EXPECT_EQ(parts[0], "text/html\t");
    EXPECT_EQ(charsets[0], "utf-8");
    // The HTML must come back to its last byte, its CRLF line ends included.
    EXPECT_EQ(data[0], c.html);
    for (size_t i = 0; i < c.attachments.size(); ++i) {
      // Only the name after the tab is compared, leaving each attachment's type to the encoder.
      EXPECT_EQ(parts[i + 1].substr(parts[i + 1].find('\t') + 1), c.attachments[i].name);
      EXPECT_EQ(data[i + 1], c.attachments[i].data) << i;
    }
    // Measures every CRLF-ended line of the whole message, headers and parts alike, against the
    // 998-octet line limit of mail.
    size_t longest = 0, start = 0;
    for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
      longest = std::max(longest, p - start);
    EXPECT_LE(longest, 998u);
  }
}
