/*
 * Checks the uuencode line codec and the recognition of "begin" lines against fixed tables and
 * random data. UUEncodeLine and UUDecodeLine are exercised both separately and as a pair. The
 * encoder is expected to write a leading length character and to throw on oversized input. The
 * decoder is expected to honour that length character and to reject characters outside the
 * alphabet with EInOutError. IsUUBeginLine decides whether a line opens a file, and UUFileName
 * extracts the name from a line that does.
 */
#include "mail/uuencode.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/exceptions.h"

using namespace mail;

TEST(UUEncode, LineTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "`"},
      {"Cat", "#0V%T"},
      {"a", "!80"},
      {std::string("\0\0\0", 3), "#````"},
  };
  // Each case prints its input when it fails, so a mismatch names the bytes that caused it.
  for (const auto& c : cases) EXPECT_EQ(UUEncodeLine(c.in), c.out) << c.in;
  // A full line is 45 bytes, which make 15 groups of three. Each group becomes four characters, so
  // 60 characters follow the length character, for 61 in all.
  std::string line = UUEncodeLine(std::string(45, 'x'));
  EXPECT_EQ(line.size(), 61u);
  EXPECT_EQ(line[0], 'M');
  // Input longer than one line is refused with an exception rather than split.
  EXPECT_THROW(UUEncodeLine(std::string(64, 'x')), platform::Exception);
}

TEST(UUDecode, LineTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"`", ""},
      {"#0V%T", "Cat"},
      {"!80", "a"},
      {"#````", std::string("\0\0\0", 3)},
      // The length character promises 45 bytes; the line holds three.
      {"M0V%T", "Cat"},
      // Characters past the promised length are not read.
      {"!80``````", "a"},
  };
  // The last two cases show that the decoder trusts the length character over the line's actual
  // size, in both directions.
  for (const auto& c : cases) EXPECT_EQ(UUDecodeLine(c.in), c.out) << c.in;
  // Each input must throw EInOutError with exactly this message. A missing throw is reported
  // through ADD_FAILURE, and any other exception type escapes the catch and fails the test.
  for (const char* bad : {"#0V %", "#0v%T", "~"}) {
    try {
      UUDecodeLine(bad);
      ADD_FAILURE() << bad;
    } catch (const platform::EInOutError& e) {
      EXPECT_STREQ(e.what(), "Invalid Character");
    }
  }
}

TEST(UUDecode, RoundTripOverChunkLengths) {
  std::mt19937 rng(3);
  // The sizes cover empty input, one and two leftover bytes, one whole group, 44 bytes (14 groups
  // plus two) and a full 45-byte line.
  for (size_t n : {0, 1, 2, 3, 44, 45}) {
    std::string data(n, '\0');
    for (auto& c : data) c = static_cast<char>(rng());
    EXPECT_EQ(UUDecodeLine(UUEncodeLine(data)), data) << n;
  }
}

TEST(UUBeginLine, RecognisesOpeningLinesAndTheirNames) {
  struct Case {
    const char* line;
    bool begins;
    const char* name;
  } cases[] = {
      {"begin 644 report.txt", true, "report.txt"},
      {"BEGIN 600 \"two words.bin\" tail", true, "two words.bin"},
      {"begin 644 \"unclosed", true, ""},
      {"begin 644 name with spaces", true, "name"},
      {"begin 64x name", false, ""},
      {"begin 64", false, ""},
      {"beginning of text", false, ""},
      {"The begin 644 x", false, ""},
  };
  // UUFileName is only asked about lines that are expected to begin a file.
  for (const auto& c : cases) {
    EXPECT_EQ(IsUUBeginLine(c.line), c.begins) << c.line;
    if (c.begins) {
      EXPECT_EQ(UUFileName(c.line), c.name) << c.line;
    }
  }
}

TEST(UUDecode, TenMegabyteLineStopsAtItsLength) {
  // Ten million characters follow a line that promises three bytes. Only the promised part may be
  // decoded.
  std::string line = "#0V%T" + std::string(10'000'000, '!');
  EXPECT_EQ(UUDecodeLine(line), "Cat");
  // A NUL inside the promised length is an invalid character, not the end of the line.
  EXPECT_THROW(UUDecodeLine(std::string("#0\0%T", 5)), platform::EInOutError);
}
