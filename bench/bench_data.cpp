/*
 * Generates the deterministic benchmark inputs from fixed-seed Mersenne Twister generators: random
 * bytes, and word-built text in CR LF lines. For a given size, every run and every peer gets the
 * same bytes.
 */
#include "bench_data.h"

#include <random>

namespace bench {

std::string BinaryData(size_t size) {
  std::string out(size, '\0');
  std::mt19937_64 rng(20261212);
  size_t i = 0;
  // Each 64-bit draw fills eight bytes, low byte first. A tail shorter than eight bytes takes one
  // draw per byte, and the char cast keeps that draw's low byte.
  for (; i + 8 <= size; i += 8) {
    uint64_t v = rng();
    for (int b = 0; b < 8; ++b) out[i + static_cast<size_t>(b)] = static_cast<char>(v >> (8 * b));
  }
  for (; i < size; ++i) out[i] = static_cast<char>(rng());
  return out;
}

std::string TextData(size_t size) {
  static const char* words[] = {"the", "newsletter", "of", "our", "club", "meets", "on", "Friday",
                                "price=10", "caf\xC3\xA9", "subscribers", "and", "a", "list", "send",
                                "news", "mail", "reading", "group", "tea"};
  std::mt19937 rng(1212);
  std::string out;
  out.reserve(size + 128);
  while (out.size() < size) {
    // The target length is 60 to 100. Words are added until the target is reached, so a line can
    // overshoot it by one word.
    size_t len = 60 + rng() % 41;
    std::string line;
    while (line.size() < len) {
      if (!line.empty()) line += ' ';
      line += words[rng() % (sizeof words / sizeof *words)];
    }
    if (rng() % 10 == 0) line += '\t';
    out += line;
    out += "\r\n";
  }
  // The resize cuts the last line, which can then end without its CR LF.
  out.resize(size);
  return out;
}

}  // namespace bench
