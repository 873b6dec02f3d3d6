/*
 * Checks the Base64 encoder and decoder against fixed tables, random data of many lengths,
 * characters the decoder must reject, and inputs far beyond one line.
 */
#include "mail/base64.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/exceptions.h"

using namespace mail;

TEST(Base64, EncodeTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},        {"a", "YQ=="},        {"ab", "YWI="},
      {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64EncodeStr(c.in), c.out) << c.in;
}

// Five characters carry 30 bits, of which only 24 make whole bytes, so YWJjZ yields three bytes
// and the remaining 6 bits are dropped. Six characters carry 36 bits, giving four bytes.
TEST(Base64, DecodeTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"AP/+", std::string("\x00\xff\xfe", 3)},
      // Lines whose length is no multiple of four: the bits there are.
      {"YWJjZA", "abcd"},
      {"YWJjZ", "abc"},
      // Two padded groups run together (sloppy writers) lose nothing.
      {"YQ==Yg==", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64DecodeStr(c.in), c.out) << c.in;
}

TEST(Base64, CharactersOutsideTheAlphabetRaiseInvalidCharacter) {
  for (const char* bad : {"YW Jj", "YWJj\r", "YWJj\n", "YW*j", "\xC3\xA9"}) {
    try {
      Base64DecodeStr(bad);
      ADD_FAILURE() << bad;
    } catch (const platform::EInOutError& e) {
      EXPECT_STREQ(e.what(), "Invalid Character");
    }
  }
}

// 57 input bytes form 19 three-byte groups and so 76 output characters, the usual MIME line
// length.
TEST(Base64, RoundTripsAnyLengthWithoutA255ByteLimit) {
  std::mt19937 rng(7);
  for (size_t n : {0, 1, 2, 3, 56, 57, 58, 189, 190, 255, 256, 1000, 100000}) {
    std::string data(n, '\0');
    for (auto& c : data) c = static_cast<char>(rng());
    std::string text = Base64EncodeStr(data);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(Base64DecodeStr(text), data) << n;
  }
  EXPECT_EQ(Base64EncodeStr(std::string(57, 'x')).size(), 76u);
}

// 7,500,000 bytes are 2,500,000 groups of three, hence exactly 10,000,000 characters. A NUL inside
// the text is outside the alphabet and must raise.
TEST(Base64, TenMegabyteLinesAndNulBytes) {
  std::string data(7'500'000, '\0');
  std::string text = Base64EncodeStr(data);
  EXPECT_EQ(text.size(), 10'000'000u);
  EXPECT_EQ(Base64DecodeStr(text), data);
  EXPECT_THROW(Base64DecodeStr(std::string("AA\0A", 4)), platform::EInOutError);
}
