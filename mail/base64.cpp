#include "mail/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/pump.h"

namespace mail {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kInvalid = -1;
constexpr int8_t kPad = -2;

// Character value by byte: 0..63, kPad for '=', kInvalid for the rest.
constexpr std::array<int8_t, 256> MakeValues() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  t['='] = kPad;
  return t;
}
constexpr std::array<int8_t, 256> kValues = MakeValues();

// Two output characters per 12 input bits: one lookup does half a group.
struct PairTable {
  std::array<uint16_t, 4096> pairs{};
  PairTable() {
    for (int i = 0; i < 4096; ++i) {
      unsigned char hi = static_cast<unsigned char>(kAlphabet[i >> 6]);
      unsigned char lo = static_cast<unsigned char>(kAlphabet[i & 63]);
      // Stored in memory order: first character at the lower address.
      pairs[static_cast<size_t>(i)] = static_cast<uint16_t>(hi | lo << 8);
    }
  }
};
const PairTable& Pairs() {
  static const PairTable table;
  return table;
}

[[noreturn]] void InvalidCharacter() { throw platform::EInOutError("Invalid Character"); }

// One group of up to four characters, the careful way: padding, short
// groups and invalid characters.
void DecodeGroup(const unsigned char* p, size_t n, std::string& out) {
  unsigned v[4] = {0, 0, 0, 0};
  int data = 0;  // characters that carry bits before the first '='
  bool padded = false;
  for (size_t k = 0; k < n; ++k) {
    int8_t c = kValues[p[k]];
    if (c == kInvalid) InvalidCharacter();
    if (c == kPad) {
      padded = true;
    } else {
      v[k] = static_cast<unsigned>(c);
      if (!padded) ++data;
    }
  }
  unsigned bits = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
  // Two characters make one byte, three make two, four make three.
  int bytes = data <= 1 ? 0 : data - 1;
  if (bytes >= 1) out += static_cast<char>(bits >> 16);
  if (bytes >= 2) out += static_cast<char>((bits >> 8) & 255);
  if (bytes >= 3) out += static_cast<char>(bits & 255);
}
}  // namespace

void Base64EncodeAppend(std::string& out, std::string_view bytes) {
  const size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* o = out.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto& pairs = Pairs().pairs;
  size_t i = 0;
  // Two groups per step, each written as one 32-bit store (the pairs are in
  // memory order for a little-endian machine).
  static_assert(std::endian::native == std::endian::little);
  for (; i + 6 <= bytes.size(); i += 6) {
    unsigned v = static_cast<unsigned>(in[i]) << 16 | static_cast<unsigned>(in[i + 1]) << 8 | in[i + 2];
    unsigned w = static_cast<unsigned>(in[i + 3]) << 16 | static_cast<unsigned>(in[i + 4]) << 8 | in[i + 5];
    const uint32_t x = static_cast<uint32_t>(pairs[v >> 12]) | static_cast<uint32_t>(pairs[v & 4095]) << 16;
    const uint32_t y = static_cast<uint32_t>(pairs[w >> 12]) | static_cast<uint32_t>(pairs[w & 4095]) << 16;
    std::memcpy(o, &x, 4);
    std::memcpy(o + 4, &y, 4);
    o += 8;
  }
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned>(in[i]) << 16 | static_cast<unsigned>(in[i + 1]) << 8 | in[i + 2];
    const uint32_t x = static_cast<uint32_t>(pairs[v >> 12]) | static_cast<uint32_t>(pairs[v & 4095]) << 16;
    std::memcpy(o, &x, 4);
    o += 4;
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned>(in[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned>(in[i + 1]) << 8;
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    o[3] = '=';
  }
}

void Base64DecodeAppend(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const size_t start = out.size();
  out.resize(start + n / 4 * 3 + 3);
  char* o = out.data() + start;
  size_t i = 0;
  // Whole groups of four plain characters: no padding, no checks beyond one
  // sign test of the four values together.
  for (; i + 4 <= n; i += 4) {
    int a = kValues[p[i]], b = kValues[p[i + 1]], c = kValues[p[i + 2]], d = kValues[p[i + 3]];
    if ((a | b | c | d) < 0) break;
    unsigned bits = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 |
                    static_cast<unsigned>(c) << 6 | static_cast<unsigned>(d);
    o[0] = static_cast<char>(bits >> 16);
    o[1] = static_cast<char>((bits >> 8) & 255);
    o[2] = static_cast<char>(bits & 255);
    o += 3;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  for (; i < n; i += 4) DecodeGroup(p + i, n - i < 4 ? n - i : 4, out);
}

std::string Base64EncodeStr(std::string_view bytes) {
  platform::ProcessMessages();
  std::string out;
  Base64EncodeAppend(out, bytes);
  return out;
}

std::string Base64DecodeStr(std::string_view text) {
  platform::ProcessMessages();
  std::string out;
  Base64DecodeAppend(out, text);
  return out;
}

}  // namespace mail
