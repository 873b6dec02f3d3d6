#include "mail/quoted_printable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>

#include "platform/exceptions.h"
#include "support/python_email.h"
#include "platform/streams.h"
#include "platform/string_list.h"

using namespace mail;
using platform::TMemoryStream;
using platform::TStringList;

namespace {
std::vector<std::string> Encode(const std::string& bytes) {
  TMemoryStream s;
  s.WriteString(bytes);
  TStringList lines;
  TQuotedPrintable(s, lines).Encode();
  return lines.Items();
}

std::string Decode(const std::vector<std::string>& text) {
  TStringList lines;
  for (const auto& l : text) lines.Add(l);
  TMemoryStream s;
  TQuotedPrintable(s, lines).Decode();
  return s.DataString();
}

using Lines = std::vector<std::string>;
}  // namespace

TEST(QuotedPrintable, EncodeTable) {
  std::string word70(70, 'w');
  std::string spaced = std::string(40, 'a') + " " + std::string(39, 'b');  // 80 bytes, space at 41
  struct Case {
    std::string in;
    Lines out;
  } cases[] = {
      {"", {""}},
      {"plain text", {"plain text"}},
      {word70, {std::string(65, 'w') + "=", std::string(5, 'w')}},
      {spaced, {std::string(40, 'a') + "=", " " + std::string(39, 'b')}},
      // Exactly 65 bytes is one line, no soft break.
      {std::string(65, 'x'), {std::string(65, 'x')}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      // The last byte of the stream is always data.
      {"one\ntwo\n", {"one", "two=0A"}},
      // A lone CR and a lone LF each end a line; two of them make a blank line.
      {"a\rb\nc\n\nd", {"a", "b", "c", "", "d"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"x=y\ttab \xC3\xA9", {"x=3Dy=09tab =C3=A9"}},
      // A blank at the end of a line would be stripped on the way.
      {"trailing \r\n", {"trailing=20"}},
      {".starts with a dot\r\n", {".starts with a dot"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.in), c.out) << c.in;
}

// The form for file data: only CR LF is a break, and the lines joined with
// CR LF (none after the last) decode to the data itself.
TEST(QuotedPrintable, ExactEncodingKeepsEveryByte) {
  struct Case {
    std::string in;
    Lines out;
  } cases[] = {
      {"", {""}},
      {"no final break", {"no final break"}},
      {"one\r\ntwo\r\n", {"one", "two", ""}},
      {"\r\n", {"", ""}},
      {"unix\nlines\n", {"unix=0Alines=0A"}},
      {"a lone CR\r", {"a lone CR=0D"}},
      {"CR LF stays a pair\n\r\n", {"CR LF stays a pair=0A", ""}},
      {"trailing \r\nx", {"trailing=20", "x"}},
      {std::string(70, 'w'), {std::string(65, 'w') + "=", std::string(5, 'w')}},
      {"=\xC3\xA9\t", {"=3D=C3=A9=09"}},
  };
  for (const auto& c : cases) {
    TStringList lines;
    QPEncodeExact(c.in, lines);
    EXPECT_EQ(lines.Items(), c.out) << c.in;
    EXPECT_EQ(Decode(lines.Items()), c.in + "\r\n") << c.in;  // Decode ends the last line too
  }
  TStringList lines;
  EXPECT_THROW(QPEncodeExact(std::string(TQuotedPrintable::kParagraphLimit + 1, 'p'), lines), platform::Exception);
}

TEST(QuotedPrintable, LongWordsSplitAtSpacesAndNeverEmptyPieces) {
  // A paragraph opening with a space and no other space near: pieces of 65.
  std::string s = " " + std::string(200, 'z');
  Lines lines = Encode(s);
  ASSERT_GE(lines.size(), 4u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].back(), '=');
    EXPECT_GT(lines[i].size(), 1u);
  }
  EXPECT_EQ(Decode(lines), s + "\r\n");
}

// RFC 2045 (6.7) allows 76 characters on an encoded line. Pieces of 65 raw
// bytes used to grow to 195 when every byte was escaped; receivers may
// refuse or cut such lines.
TEST(QuotedPrintable, HeavilyEscapedLinesStayWithin76CharactersAndReadBackWhole) {
  std::string e_acute, mixed;
  for (int i = 0; i < 100; ++i) e_acute += (i % 4 == 3) ? " " : "\xC3\xA9";
  std::mt19937 rng(6);
  for (int i = 0; i < 500; ++i) mixed += static_cast<char>(rng() % 256);
  const std::string cases[] = {
      std::string(200, '\xFF'),
      std::string(200, '='),
      e_acute,
      std::string(64, '\xE9') + " ",     // a short paragraph whose last blank is escaped too
      std::string(25, '\x01') + " ",     // 75 characters, and the blank makes 78
      std::string(24, '\x01') + "ab",    // exactly 76: one line
      std::string(60, 'a') + std::string(10, '='),
      std::string(20, 'a') + std::string(20, '='),  // an escape would end past the line
      mixed,
  };
  for (const std::string& data : cases) {
    TStringList exact;
    QPEncodeExact(data, exact);
    for (const Lines& lines : {exact.Items(), Encode(data)}) {
      for (const std::string& line : lines) EXPECT_LE(line.size(), 76u) << line;
    }
    EXPECT_EQ(Decode(exact.Items()), data + "\r\n");
    if (data.find_first_of("\r\n") == std::string::npos) { EXPECT_EQ(Decode(Encode(data)), data + "\r\n"); }

    // A reader nobody here wrote takes the lines back to the same bytes.
    std::string message =
        "MIME-Version: 1.0\r\nContent-Type: application/octet-stream\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    for (const std::string& line : exact.Items()) message += line + "\r\n";
    const PythonReading py = ReadWithPython(message);
    EXPECT_EQ(py.All("defect"), Lines{});
    EXPECT_EQ(py.One("part-data"), data + "\r\n");  // the last line's break is the message's own
  }
  EXPECT_EQ(Encode(std::string(24, '\x01') + "ab").size(), 1u);
}

TEST(QuotedPrintable, DecodeTable) {
  struct Case {
    Lines in;
    std::string out;
  } cases[] = {
      {{"abc=", "def"}, "abcdef\r\n"},
      {{"=4x"}, "=4x\r\n"},
      {{"=4"}, "=4\r\n"},
      {{"=3d=3D"}, "==\r\n"},
      {{"caf=C3=A9"}, "caf\xC3\xA9\r\n"},
      // An escaped '=' at the end of a line is text, not a soft break.
      {{"a=3D", "b"}, "a=\r\nb\r\n"},
      // Blanks after a soft break were added on the way.
      {{"abc=  ", "def"}, "abcdef\r\n"},
      {{"keep  "}, "keep  \r\n"},
      {{"="}, ""},
      {{"", ""}, "\r\n\r\n"},
      {{"end=1A"}, "end\x1a\r\n"},
      {{"last="}, "last"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.in[0];
}

TEST(QuotedPrintable, LongLinesAreDecodedWhole) {
  std::string line(3000, 'q');
  EXPECT_EQ(Decode({line}), line + "\r\n");
}

TEST(QuotedPrintable, OversizedParagraphsRaiseAndKeepWhatWasWritten) {
  std::string big(TQuotedPrintable::kParagraphLimit + 1, 'p');
  TMemoryStream s;
  s.WriteString("first\r\n" + big);
  TStringList lines;
  try {
    TQuotedPrintable(s, lines).Encode();
    ADD_FAILURE();
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Paragraph is too large");
  }
  EXPECT_EQ(lines.Items(), Lines{"first"});
  // Exactly at the limit is fine.
  EXPECT_NO_THROW(Encode(std::string(TQuotedPrintable::kParagraphLimit, 'p')));

  TStringList in;
  in.Add("ok");
  for (int i = 0; i < 500; ++i) in.Add(std::string(60, 'x') + "=");
  TMemoryStream out;
  EXPECT_THROW(TQuotedPrintable(out, in).Decode(), platform::Exception);
  EXPECT_EQ(out.DataString(), "ok\r\n");
}

TEST(QuotedPrintable, RoundTripOfLinesEndedByCrLf) {
  std::mt19937 rng(11);
  for (size_t n : {0, 1, 2, 3, 56, 57, 58, 64, 65, 66, 130, 1000}) {
    // Random bytes without CR and LF, cut into lines.
    std::string text;
    for (int line = 0; line < 3; ++line) {
      for (size_t i = 0; i < n; ++i) {
        char c;
        do c = static_cast<char>(rng());
        while (c == '\r' || c == '\n');
        text += c;
      }
      text += "\r\n";
    }
    EXPECT_EQ(Decode(Encode(text)), text) << n;
  }
}

TEST(QuotedPrintable, DecodeStrTakesOneLine) {
  EXPECT_EQ(QPDecodeStr("caf=C3=A9"), "caf\xC3\xA9");
  EXPECT_EQ(QPDecodeStr("soft="), "soft");
  EXPECT_EQ(QPDecodeStr("two=0D=0Alines"), "two");
  EXPECT_EQ(QPDecodeStr(""), "");
}

TEST(Codecs, NulBytesAndTenMegabyteLinesEndInADefinedResult) {
  EXPECT_EQ(Encode(std::string("a\0b", 3)), Lines{"a=00b"});
  EXPECT_EQ(Decode({"a=00b"}), std::string("a\0b\r\n", 5));
  std::string huge(10'000'000, 'q');
  EXPECT_THROW(Decode({huge}), platform::Exception);  // "Paragraph is too large"
  EXPECT_THROW(Encode(huge), platform::Exception);
}

namespace {

// Byte-at-a-time models of the documented rules, to hold the word-at-a-time
// code to: pieces of at most 65 bytes and 76 encoded characters (the soft
// break's "=" included) broken before a space, escapes for controls, '=',
// 8-bit bytes and a blank ending a line.
Lines ModelEncode(const std::string& data) {
  Lines out;
  auto piece = [&](std::string_view p, bool soft) {
    std::string s;
    for (size_t i = 0; i < p.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(p[i]);
      if (c < 32 || c == '=' || c >= 128 || (c == ' ' && !soft && i + 1 == p.size())) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "=%02X", c);
        s += hex;
      } else {
        s += static_cast<char>(c);
      }
    }
    if (soft) s += '=';
    out.push_back(s);
  };
  size_t i = 0;
  while (i < data.size()) {
    std::string para;
    while (i < data.size()) {
      char c = data[i++];
      if (i == data.size()) {
        para += c;
        break;
      }
      if (c == '\r' || c == '\n') {
        if (c == '\r' && data[i] == '\n') ++i;
        break;
      }
      para += c;
    }
    // Encoded width of a piece: three for an escape, one for any other byte.
    auto width = [](std::string_view p, bool soft) {
      size_t w = 0;
      for (size_t i = 0; i < p.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        w += (c < 32 || c == '=' || c >= 128 || (c == ' ' && !soft && i + 1 == p.size())) ? 3 : 1;
      }
      return w + (soft ? 1 : 0);
    };
    size_t start = 0;
    while (para.size() - start > 65 || width(std::string_view(para).substr(start), false) > 76) {
      size_t fit = 0;
      while (start + fit < para.size() && fit < 65 &&
             width(std::string_view(para).substr(start, fit + 1), true) <= 76)
        ++fit;
      size_t end = start + fit;
      for (size_t p = std::min(start + fit, para.size() - 1); p > start; --p)
        if (para[p] == ' ') {
          end = p;
          break;
        }
      piece(std::string_view(para).substr(start, end - start), true);
      start = end;
    }
    piece(std::string_view(para).substr(start), false);
  }
  if (data.empty()) out.push_back("");
  return out;
}

std::string ModelDecodeLine(std::string line, bool& soft) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  soft = end > 0 && line[end - 1] == '=';
  if (soft) line.resize(end - 1);
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '=' && i + 2 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
      out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += line[i];
    }
  }
  return out;
}

}  // namespace

TEST(QuotedPrintable, WordAtATimeCodeAgreesWithTheRulesAtEveryOffset) {
  // Few distinct bytes, so that escapes, blanks, line breaks and hex digits
  // fall at every position relative to an eight-byte word.
  const std::string alphabet = std::string("aa bb=\t\r\n3Dfz ") + "\xC3\x80";
  std::mt19937 rng(2026);
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 300, ' ');
    for (auto& c : text) c = alphabet[rng() % alphabet.size()];
    ASSERT_EQ(Encode(text), ModelEncode(text)) << round;

    // Decoding: lines of the same bytes without line breaks.
    Lines lines;
    std::string expected;
    for (int k = 0; k < 4; ++k) {
      std::string line(rng() % 90, ' ');
      for (auto& c : line) {
        do c = alphabet[rng() % alphabet.size()];
        while (c == '\r' || c == '\n');
      }
      bool soft = false;
      expected += ModelDecodeLine(line, soft);
      if (!soft) expected += "\r\n";
      lines.push_back(line);
      bool soft_line = false;
      std::string alone;
      EXPECT_EQ(QPDecodeAppend(alone, line), soft);
      EXPECT_EQ(alone, ModelDecodeLine(line, soft_line)) << line;
    }
    ASSERT_EQ(Decode(lines), expected) << round;
  }
}
