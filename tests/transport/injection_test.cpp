// Hostile texts in the fields of a message sent through TmsSMTP: addresses,
// display names and subjects holding CR, LF, NUL, an encoded CR LF and
// 10,000-byte runs. Whatever they hold, the server sees no command the
// client did not mean to send, the data has one end only, every header line
// stays under 998 characters, no text starts a header of its own, and the
// From and To headers keep their addresses.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "mail/address.h"
#include "mail/headers.h"
#include "outcome.h"
#include "support/scripted_server.h"
#include "transport/smtp.h"

using namespace transport;
using namespace testsupport::script;
using testsupport::ScriptedServer;
using testsupport::ScriptStep;
using transport_test::Outcome;

namespace {

template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string Repeat(const std::string& pattern, size_t size) {
  std::string s;
  while (s.size() < size) s += pattern;
  return s.substr(0, size);
}

const std::string kRefused = "EMessageError: An address may not contain CR, LF or NUL characters";

enum class Field { SenderAddress, SenderName, RecipientAddress, RecipientName, CCName, BCCAddress, Subject };

const char* FieldName(Field f) {
  switch (f) {
    case Field::SenderAddress: return "sender address";
    case Field::SenderName: return "sender name";
    case Field::RecipientAddress: return "recipient address";
    case Field::RecipientName: return "recipient name";
    case Field::CCName: return "CC name";
    case Field::BCCAddress: return "BCC address";
    case Field::Subject: return "subject";
  }
  return "";
}

struct HostileText {
  const char* name;
  std::string text;
  bool breaks_address;  // an address holding it is refused before MAIL FROM
};

std::vector<HostileText> Texts() {
  const std::string smuggled = "x@y.org>\r\nRSET\r\nMAIL FROM:<evil@z.org>\r\nRCPT TO:<victim@z.org";
  return {
      {"a CR", "a\rb@x.org", true},
      {"a LF", "a\nb@x.org", true},
      {"a CR LF with commands after it", smuggled, true},
      {"a CR LF dot line ending the data early", "a@x.org\r\n.\r\nQUIT", true},
      {"a header after a CR LF", "a@x.org\r\nBcc: spy@z.org", true},
      {"a NUL", Bytes("a@x\0.org\r\nRSET"), true},
      {"an encoded CR LF", "=?utf-8?Q?=0D=0A?=RSET", false},
      {"an encoded CR LF and a header", "=?utf-8?Q?a=0D=0ABcc:_spy@z.org?=", false},
      {"10,000 bytes", Repeat("x", 10000), false},
      {"10,000 bytes with a CR LF after 300", Repeat("y", 300) + "\r\nRSET\r\n" + Repeat("z", 9692), false},
      {"10,000 non-ASCII bytes", Repeat("\xC3\xA9", 10000), false},
      {"10,000 bytes of specials", Repeat("\"(),:;<>@[\\]", 10000), false},
      {"a quote that ends the name early", "Eve\" <evil@z.org>, \"Mallory", false},
      {"a backslash before the closing quote", "Eve\\", false},
      {"a quote left open", "Eve \"the", false},
      {"a mailbox inside quotes", "\"Eve <evil@z.org>\"", false},
      {"a mailbox inside a non-ASCII name", "\xC3\x89ve <evil@z.org>", false},
  };
}

struct InjectionCase {
  Field field;
  HostileText text;
};

void Fill(mail::TmsMessage& m, const InjectionCase& c) {
  m.Sender().SetAddress("a@x.org");
  m.Sender().SetName("Sender");
  m.Recipients().AddAddress("b@x.org", "Reader");
  m.CC().AddAddress("c@x.org", "Copy");
  m.BCC().AddAddress("d@x.org");
  m.SetSubject("News");
  m.Body().Add("body");
  const std::string& t = c.text.text;
  switch (c.field) {
    case Field::SenderAddress: m.Sender().SetAddress(t); break;
    case Field::SenderName: m.Sender().SetName(t); break;
    case Field::RecipientAddress: m.Recipients()[0].SetAddress(t); break;
    case Field::RecipientName: m.Recipients()[0].SetName(t); break;
    case Field::CCName: m.CC()[0].SetName(t); break;
    case Field::BCCAddress: m.BCC()[0].SetAddress(t); break;
    case Field::Subject: m.SetSubject(t); break;
  }
}

bool IsAddressField(Field f) {
  return f == Field::SenderAddress || f == Field::RecipientAddress || f == Field::BCCAddress;
}

// The header lines of a data block, CR LF removed, up to the empty line.
std::vector<std::string> HeaderLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    const size_t end = data.find("\r\n", at);
    if (end == std::string::npos) break;
    std::string line = data.substr(at, end - at);
    at = end + 2;
    if (line.empty()) break;
    lines.push_back(line);
  }
  return lines;
}

// The raw value of the first header of that name, folds joined; no decoding
// and no cut, so long values and encoded words show as sent.
std::string RawHeader(const std::vector<std::string>& lines, const std::string& name) {
  std::string value;
  bool in = false;
  for (const auto& line : lines) {
    if (line[0] == ' ' || line[0] == '\t') {
      if (in) value += line;
      continue;
    }
    if (in) break;
    in = line.compare(0, name.size() + 1, name + ":") == 0;
    if (in) value = line.substr(name.size() + 1);
  }
  return value;
}

class InjectionTest : public ::testing::TestWithParam<InjectionCase> {};

TEST_P(InjectionTest, AddsNoCommandAndNoHeader) {
  const InjectionCase& c = GetParam();
  const bool refused = IsAddressField(c.field) && c.text.breaks_address;
  std::vector<ScriptStep> script{Send("220 ready"), Expect("EHLO *", "250 hello")};
  if (!refused) {
    script.insert(script.end(), {Expect("MAIL FROM:*", "250 ok"), Expect("RCPT TO:*", "250 ok"),
                                 Expect("RCPT TO:*", "250 ok"), Expect("RCPT TO:*", "250 ok"),
                                 Expect("DATA", "354 go"), Data("250 stored")});
  }
  script.push_back(Expect("QUIT", "221 bye"));
  ScriptedServer server(script);

  mail::TmsMessage message;
  Fill(message, c);
  TmsSMTP smtp;
  smtp.SetWinsockLoaded(true);
  smtp.Server = server.address();
  smtp.SetTimeOut(5);
  smtp.MailMessage = &message;
  EXPECT_EQ(Outcome([&] { smtp.Send(); }), refused ? kRefused : "ok");
  EXPECT_TRUE(server.WaitDone(5000));
  // Any command beyond the script shows up as a failure of the server.
  EXPECT_EQ(server.failures(), "");
  if (refused) return;

  const auto data = server.data();
  ASSERT_EQ(data.size(), 1u);
  const std::string& block = data[0];
  // One end of the data, at its end: no line of a text ended it early.
  EXPECT_EQ(block.find("\r\n.\r\n"), block.size() - 5);

  static const std::set<std::string> kAllowed = {"From",    "Date",         "Message-ID",   "To",
                                                 "CC",      "Subject",      "Mime-Version", "Content-Type",
                                                 "Content-Transfer-Encoding"};
  std::map<std::string, int> seen;
  const auto lines = HeaderLines(block);
  for (const auto& line : lines) {
    EXPECT_LT(line.size(), 998u) << line.substr(0, 60);
    if (line[0] == ' ' || line[0] == '\t') continue;
    const auto colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << "a line that is no header: " << line.substr(0, 60);
    const std::string name = line.substr(0, colon);
    EXPECT_TRUE(kAllowed.count(name)) << "a header of its own: " << line.substr(0, 60);
    EXPECT_EQ(++seen[name], 1) << name << " twice";
  }
  const std::string from = RawHeader(lines, "From"), to = RawHeader(lines, "To");
  EXPECT_NE(from.find("<" + message.Sender().Address() + ">"), std::string::npos) << from;
  EXPECT_NE(to.find("<" + message.Recipients()[0].Address() + ">"), std::string::npos) << to;
  if (!IsAddressField(c.field)) {
    // A display name never adds an address to the header it stands in.
    mail::TmsHeaders headers;
    for (const auto& line : lines) headers.Add(line);
    const std::pair<const char*, std::string> expected[] = {
        {"From", message.Sender().Address()}, {"To", "b@x.org"}, {"CC", "c@x.org"}};
    for (const auto& [name, address] : expected) {
      platform::TStringList list;
      mail::GetHeaderAddresses(headers, name, list);
      ASSERT_EQ(list.Count(), 1) << RawHeader(lines, name);
      std::string box, display;
      mail::SplitAddress(list[0], box, display);
      EXPECT_EQ(box, address) << RawHeader(lines, name);
    }
  }
  EXPECT_EQ(block.find("<" + message.BCC()[0].Address() + ">"), std::string::npos)
      << "the BCC address went out in the data";
}

std::vector<InjectionCase> Cases() {
  std::vector<InjectionCase> cases;
  for (Field f : {Field::SenderAddress, Field::SenderName, Field::RecipientAddress, Field::RecipientName,
                  Field::CCName, Field::BCCAddress, Field::Subject})
    for (const auto& t : Texts()) cases.push_back({f, t});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, InjectionTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<InjectionCase>& info) {
                           std::string name = std::string(FieldName(info.param.field)) + " " + info.param.text.name;
                           std::string out;
                           for (const char ch : name) out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return out;
                         });

}  // namespace
