/*
 * Tests TLineStream's line reader by writing text, setting a block size, rewinding and reading
 * lines until the end flag is set. Block sizes from 1 to 16384 make line breaks, and CR LF pairs
 * in particular, fall on block boundaries. CR, LF and CR LF each end one line.
 */
#include "mail/line_stream.h"

#include <gtest/gtest.h>

#include <random>

using namespace mail;
using Lines = std::vector<std::string>;

namespace {
// Runs the steps in the order write, set block size, rewind, then read.
Lines ReadAll(const std::string& text, uint16_t block_size) {
  TLineStream s;
  s.WriteString(text);
  s.SetBlockSize(block_size);
  s.Rewind();
  Lines lines;
  std::string line;
  // The cap of a million reads makes a reader that never reaches the end fail the test instead of
  // hanging it.
  for (int guard = 0; guard < 1000000; ++guard) {
    s.ReadLine(line);
    if (s.EndReached()) {
      // At the end the line holds the end marker rather than text, so it is not added to the
      // result.
      EXPECT_EQ(line, TLineStream::kEndMarker);
      return lines;
    }
    lines.push_back(line);
  }
  ADD_FAILURE() << "no end";
  return lines;
}
}  // namespace

TEST(LineStream, LinesAcrossBlockSizes) {
  std::string long_line(40000, 'L');
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb", {"a", "b"}},  // a last line without line break is kept
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc\r\n\r\nd\n", {"a", "b", "c", "", "d"}},
      {"\r\n\r\n", {"", ""}},
      {std::string("nul\0inside\r\n", 12), {std::string("nul\0inside", 10)}},
      {"x\r\n" + long_line + "\r\ny", {"x", long_line, "y"}},
      {long_line, {long_line}},
  };
  // With 1-byte blocks every byte is its own block, and the 40000-byte line is longer than even
  // the largest block.
  for (uint16_t block : {1, 2, 3, 7, 64, 16384}) {
    for (const auto& c : cases)
      EXPECT_EQ(ReadAll(c.text, block), c.lines) << "block " << block << ": " << c.text.substr(0, 20);
  }
}

TEST(LineStream, CrLfSplitAcrossBlocksIsOneBreak) {
  // With blocks of 2 the CR of "a\r\n" ends the first block.
  EXPECT_EQ(ReadAll("a\r\nb\r\nc", 2), (Lines{"a", "b", "c"}));
  // With blocks of 3, "ab\r" ends on a lone CR that ends "ab", and the following "\r\n" counts as
  // a single break that ends an empty line.
  EXPECT_EQ(ReadAll("ab\r\r\ncd", 3), (Lines{"ab", "", "cd"}));
}

TEST(LineStream, RewindStartsAgain) {
  TLineStream s;
  s.WriteString("one\r\ntwo\r\n");
  s.Rewind();
  std::string line;
  s.ReadLine(line);
  s.ReadLine(line);
  s.ReadLine(line);
  EXPECT_TRUE(s.EndReached());
  // Reading past the end keeps the flag set; Rewind clears it and restarts from "one".
  s.ReadLine(line);
  EXPECT_TRUE(s.EndReached());
  s.Rewind();
  EXPECT_FALSE(s.EndReached());
  s.ReadLine(line);
  EXPECT_EQ(line, "one");
}

TEST(LineStream, LineBreaksAtEveryOffsetOfAWord) {
  // The reader skips plain bytes eight at a time; breaks of every kind at
  // every position must still end lines exactly where a byte-by-byte reading
  // ends them.
  std::mt19937 rng(99);
  const std::string alphabet = "abcdefgh\r\n";
  for (int round = 0; round < 500; ++round) {
    std::string text(rng() % 200, ' ');
    // On average one byte in four is a line break, with CR and LF equally likely.
    for (auto& c : text) c = rng() % 4 == 0 ? alphabet[8 + rng() % 2] : alphabet[rng() % 8];
    Lines expected;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' && text[i] != '\n') {
        line += text[i];
        continue;
      }
      expected.push_back(line);
      line.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    // A final line with no break is kept only if it is non-empty, matching the empty text giving
    // no lines.
    if (!line.empty()) expected.push_back(line);
    for (uint16_t block : {5, 16384}) ASSERT_EQ(ReadAll(text, block), expected) << round << " block " << block;
  }
}
