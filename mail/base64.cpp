#include "mail/base64.h"

#include "platform/exceptions.h"
#include "platform/pump.h"

namespace mail {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kPad = 64;

int Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return kPad;
  throw platform::EInOutError("Invalid Character");
}
}  // namespace

std::string Base64EncodeStr(std::string_view bytes) {
  platform::ProcessMessages();
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64DecodeStr(std::string_view text) {
  platform::ProcessMessages();
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    size_t n = text.size() - i < 4 ? text.size() - i : 4;
    int v[4] = {0, 0, 0, 0};
    int data = 0;  // characters of this group that carry bits (before any '=')
    for (size_t k = 0; k < n; ++k) {
      v[k] = Value(static_cast<unsigned char>(text[i + k]));
      if (v[k] == kPad) {
        v[k] = 0;
      } else if (data == static_cast<int>(k)) {
        ++data;
      }
    }
    unsigned bits = static_cast<unsigned>(v[0]) << 18 | static_cast<unsigned>(v[1]) << 12 |
                    static_cast<unsigned>(v[2]) << 6 | static_cast<unsigned>(v[3]);
    // Two characters make one byte, three make two, four make three.
    int bytes = data <= 1 ? 0 : data - 1;
    if (bytes >= 1) out += static_cast<char>(bits >> 16);
    if (bytes >= 2) out += static_cast<char>((bits >> 8) & 255);
    if (bytes >= 3) out += static_cast<char>(bits & 255);
  }
  return out;
}

}  // namespace mail
