#include "mail/encoded_words.h"

#include <gtest/gtest.h>

using namespace mail;

TEST(DecodeHeaderWords, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain subject", "plain subject"},
      {"=?utf-8?Q?caf=C3=A9?=", "caf\xC3\xA9"},
      {"=?UTF-8?B?Y2Fmw6k=?=", "caf\xC3\xA9"},
      {"=?utf-8?q?a_b?=", "a b"},
      // The '?' after the letter never ends the word, even before '='.
      {"=?utf-8?Q?=3Dsign?=", "=sign"},
      // Adjacent words join without the blank between them...
      {"=?utf-8?Q?one?= =?utf-8?Q?two?=", "onetwo"},
      {"=?utf-8?Q?one?=\r\n =?utf-8?B?dHdv?=", "onetwo"},
      // ...a plain word after one keeps it.
      {"=?utf-8?Q?one?= two", "one two"},
      {"Re: =?utf-8?Q?x?= and", "Re: x and"},
      // The declared character set is converted to UTF-8.
      {"=?iso-8859-1?Q?caf=E9?=", "caf\xC3\xA9"},
      {"=?windows-1252?Q?=80?=", "\xE2\x82\xAC"},
      {"=?iso-8859-1*fr?Q?=E9?=", "\xC3\xA9"},
      {"=?x-unknown-set?Q?=E9?=", "\xE9"},
      // Words that do not close, other letters and bad text stay as written.
      {"=?utf-8?Q?never closes", "=?utf-8?Q?never closes"},
      {"a =? b", "a =? b"},
      {"=?utf-8?X?abc?= =?utf-8?Q?ok?=", "=?utf-8?X?abc?= ok"},
      {"=?utf-8?B?no spaces?=", "=?utf-8?B?no spaces?="},
      {"=?utf-8?Q?x?", "=?utf-8?Q?x?"},
      {"=?\?=", "=?\?="},
      // A decoded line break cannot start a new header line.
      {"=?utf-8?Q?a=0D=0AX-Bad:_1?=", "a  X-Bad: 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHeaderWords(c.in), c.out) << c.in;
}

TEST(DecodeHeaderWords, DecodesLongValuesWholeAndCutsTheResultAt255Bytes) {
  // Forty words of "é" (two bytes each): the input is far beyond 255.
  std::string in;
  for (int i = 0; i < 200; ++i) in += "=?utf-8?Q?=C3=A9?= ";
  std::string out = DecodeHeaderWords(in);
  EXPECT_EQ(out.size(), 254u);  // 127 whole characters; never half of one
  EXPECT_EQ(out.substr(0, 4), "\xC3\xA9\xC3\xA9");
  // A huge value with many openers is read in one pass.
  std::string big(10'000'000, 'a');
  for (size_t i = 0; i < big.size(); i += 1000) big.replace(i, 2, "=?");
  EXPECT_EQ(DecodeHeaderWords(big).size(), 255u);
}

TEST(EncodeHeaderWords, WordsAreShortWholeCharactersAndDecodeBack) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "\xD0\x96 x, ";  // Cyrillic Zhe and specials, 240 bytes
  auto words = EncodeHeaderWords(text);
  ASSERT_GT(words.size(), 1u);
  std::string joined;
  for (const auto& w : words) {
    EXPECT_LE(w.size(), 75u);
    EXPECT_EQ(w.find_first_of(" ,\"<>@"), std::string::npos) << w;
    if (!joined.empty()) joined += "\r\n ";
    joined += w;
  }
  EXPECT_EQ(DecodeHeaderWords(joined), text);
  EXPECT_EQ(EncodeHeaderWords(""), std::vector<std::string>{"=?utf-8?Q?\?="});
}

TEST(EncodeHeaderWords, SplitsAfterSpacesAndKeepsTheFirstWordWithinItsRoom) {
  std::string german = "Gr\xC3\xBC\xC3\x9F"
                       "e aus K\xC3\xB6ln und M\xC3\xBCnchen, ";
  std::string e_acute_30;
  for (int i = 0; i < 30; ++i) e_acute_30 += "\xC3\xA9";
  struct Case {
    const char* what;
    std::string text;
    size_t first_limit;
    bool spaced;  // words short enough that every split can be after a space
  } cases[] = {
      {"ascii that looks encoded", "=?utf-8?B?SGVsbG8=?= and more words to fill a line or two of the header", 66, true},
      {"german", german + german + german + german, 66, true},
      {"first word on a long line", german + german, 30, true},
      {"no spaces at all", std::string(60, 'x') + e_acute_30, 66, false},
      {"no room at all: one character", "abc def", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto words = EncodeHeaderWords(c.text, c.first_limit);
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      size_t limit = i == 0 ? std::max<size_t>(c.first_limit, 13) : 75;  // 13: the frame and one letter
      EXPECT_LE(w.size(), limit) << w;
      std::string text = DecodeHeaderWords(w);
      if (c.spaced && i + 1 < words.size()) { EXPECT_EQ(text.back(), ' ') << w; }
      if (!joined.empty()) joined += "\r\n ";
      joined += w;
    }
    EXPECT_EQ(DecodeHeaderWordsWhole(joined), c.text);
  }
}
