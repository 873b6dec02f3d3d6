// What the encoder writes, the decoder reads back unchanged.
#include <gtest/gtest.h>

#include <random>

#include "mail/message.h"
#include "platform/streams.h"
#include "mail/add_attachment.h"

using namespace mail;
using Lines = std::vector<std::string>;

namespace {
// Fills n bytes from a Mersenne Twister seeded with seed, keeping the low byte of each draw. The
// same seed always yields the same bytes, so a failing case can be rerun exactly.
std::string Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

struct Att {
  // An empty type is passed through to AddAttachment unchanged.
  std::string name, data, type = "";
};
}  // namespace

TEST(RoundTrip, EncodedMessagesDecodeToTheSameContent) {
  struct Case {
    const char* what;
    Lines body;
    std::vector<Att> attachments;
    // Cases that leave these two members out are MIME messages with the subject "Round trip".
    TMsgEncoding encoding = meMIME;
    std::string subject = "Round trip";
  } cases[] = {
      {"plain", {"Hello", "", "  indented", "."}, {}},
      {"utf-8 and trailing blanks",
       {"Gr\xC3\xBC\xC3\x9F"
        "e ",
        "-- ", std::string(400, 'y') + " end", "tab\tand =equals"},
       {},
       meMIME,
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, world"},
      {"mixed",
       {"See attached."},
       {{"notes.txt", "one\r\ntwo\r\n"},
        {"random.bin", Random(1000, 1)},
        {"empty.bin", ""},
        {"exact.bin", Random(114, 2)},
        {"r\xC3\xA9sum\xC3\xA9.pdf", Random(90, 3)}}},
      {"alternative inside mixed",
       {"plain version"},
       {{"_alt.0", "<p>html</p>\r\n", "text/html"}, {"report.pdf", Random(200, 4)}}},
      {"attachments only", {}, {{"a.gif", Random(300, 5)}, {"b.zip", Random(10, 6)}}},
      {"uuencoded", {"Files follow.", ""}, {{"a.bin", Random(100, 7)}, {"b.bin", Random(90, 8)}}, meUU},
  };
  // Each case builds a fresh message, encodes it into memory and decodes it into a second message,
  // so nothing carries over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    m.Sender().SetAddress("list@example.com");
    m.Sender().SetName("The List");
    // The display name contains a comma, so it only comes back whole if the encoder quotes it in
    // the header.
    m.Recipients().AddAddress("ann@example.com", "Ann, A.");
    m.SetSubject(c.subject);
    m.SetEncoding(c.encoding);
    for (const auto& l : c.body) m.Body().Add(l);
    // Attachments are added in table order, and the loop at the end expects the decoder to return
    // them in that same order.
    for (const auto& a : c.attachments) mail_test::AddAttachment(m, a.name, a.data, a.type);
    platform::TMemoryStream text;
    m.EncodeToStream(text);

    TmsMessage back;
    back.DecodeFromStream(text);
    EXPECT_EQ(back.Sender().Address(), "list@example.com");
    EXPECT_EQ(back.Sender().Name(), "The List");
    ASSERT_EQ(back.Recipients().Count(), 1);
    EXPECT_EQ(back.Recipients()[0].Name(), "Ann, A.");
    EXPECT_EQ(back.Subject(), c.subject);
    // The decoded message must report the encoding the encoder used.
    EXPECT_EQ(back.Encoding(), c.encoding);
    Lines body = c.body;
    if (c.encoding == meUU) body.push_back("");  // the blank line the writer puts before a file
    EXPECT_EQ(back.Body().Items(), body);
    // A wrong count prints the whole encoded text, since the index loop below would otherwise read
    // past the shorter list.
    ASSERT_EQ(back.Attachments().Count(), static_cast<int>(c.attachments.size())) << text.DataString();
    for (size_t i = 0; i < c.attachments.size(); ++i) {
      EXPECT_EQ(back.Attachments()[static_cast<int>(i)].FileName(), c.attachments[i].name);
      // The bytes are compared exactly, including CR LF pairs, the empty file and the random
      // binary data.
      EXPECT_EQ(back.Attachments()[static_cast<int>(i)].Data().DataString(), c.attachments[i].data) << i;
    }
  }
}
