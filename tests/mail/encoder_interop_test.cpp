// Every message the encoder writes must read back in a mail reader nobody
// here wrote: Python's email package.
#include <gtest/gtest.h>

#include <random>

#include "mail/message.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "python_email.h"
#include "mail/add_attachment.h"

using namespace mail;
using Lines = std::vector<std::string>;

namespace {

struct Att {
  std::string name;
  std::string data;
  std::string type = "";      // overrides the type the name gives
  bool named_in_mail = true;  // parts of an alternative section carry no name
  bool is_body = false;       // the part a reader shows as the message text
};

struct Case {
  const char* what;
  std::string sender_name;
  Lines body;
  std::vector<Att> attachments;
  std::string subject = "Interop";
  TMsgEncoding encoding = meMIME;
};

std::string Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

std::string Unix(std::string s) {
  for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.replace(p, 2, "\n");
  return s;
}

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

  EXPECT_EQ(py.All("defect"), Lines{}) << text;
  EXPECT_EQ(py.One("from"), c.sender_name + " <list@example.com>");
  EXPECT_EQ(py.All("to"), (Lines{"Ann Example <ann@example.com>", "Doe, Bob <bob@example.org>"}));
  EXPECT_EQ(py.All("cc"), Lines{" <cc@example.net>"});
  EXPECT_EQ(py.All("bcc"), Lines{});
  EXPECT_EQ(py.One("subject"), c.subject);
  EXPECT_EQ(py.One("date"), "yes");
  EXPECT_FALSE(py.One("message-id").empty());

  std::string body;
  for (const auto& l : c.body) body += l + "\n";
  if (c.encoding == meUU) {
    // No MIME: the whole text after the headers is the body.
    EXPECT_NE(Unix(py.One("body")).find(body), std::string::npos);
    return;
  }
  std::vector<Att> expected;
  for (const auto& a : c.attachments) {
    if (a.is_body)
      body = Unix(a.data);
    else
      expected.push_back(a);
  }
  EXPECT_EQ(Unix(py.One("body")), body) << text;

  Lines parts = py.All("part"), data = py.All("part-data");
  // Python lists the body among the parts when it is no attachment.
  std::vector<std::pair<std::string, std::string>> got;
  for (size_t i = 0; i < parts.size() && i < data.size(); ++i) got.emplace_back(parts[i], data[i]);
  ASSERT_EQ(got.size(), expected.size()) << text;
  for (size_t i = 0; i < got.size(); ++i) {
    const Att& a = expected[i];
    TmsAttItem probe;
    probe.SetFileName(a.name);
    std::string type = a.type.empty() ? probe.ContentType() : a.type;
    std::string name = a.named_in_mail ? FileNamePart(a.name) : "";
    EXPECT_EQ(got[i].first, type + "\t" + name) << i;
    if (type.rfind("text/", 0) == 0 || type == "message/rfc822")
      EXPECT_EQ(Unix(got[i].second), Unix(a.data)) << i;
    else
      EXPECT_EQ(got[i].second, a.data) << i;
  }
}

}  // namespace

TEST(EncoderInterop, PythonReadsEveryMessageBack) {
  std::string long_line;
  for (int i = 0; i < 80; ++i) long_line += "word" + std::to_string(i) + " ";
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
  for (const auto& c : cases) Check(c);
}
