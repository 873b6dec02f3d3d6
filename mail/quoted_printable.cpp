#include "mail/quoted_printable.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "mail/byte_words.h"
#include "platform/exceptions.h"
#include "platform/pump.h"
#include "platform/streams.h"
#include "platform/string_list.h"

namespace mail {

namespace {

constexpr size_t kPieceSize = 65;
// The longest encoded line, its soft break included.
constexpr size_t kMaxLine = 76;
const char kHex[] = "0123456789ABCDEF";
// Decoded text goes to the stream in blocks of about this size: one write per
// paragraph costs more than the decoding itself.
constexpr size_t kFlushSize = 64 * 1024;

[[noreturn]] void TooLarge() { throw platform::Exception("Paragraph is too large"); }

// Bytes that always go out as =XX: controls, '=' and 8-bit bytes.
constexpr std::array<bool, 256> EscapeTable() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = c < 32 || c == '=' || c >= 128;
  return t;
}
constexpr std::array<bool, 256> kEscape = EscapeTable();

// Value of a hex digit (either case), -1 for anything else.
constexpr std::array<signed char, 256> HexTable() {
  std::array<signed char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    signed char v = -1;
    if (c >= '0' && c <= '9') v = static_cast<signed char>(c - '0');
    if (c >= 'A' && c <= 'F') v = static_cast<signed char>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') v = static_cast<signed char>(c - 'a' + 10);
    t[static_cast<size_t>(c)] = v;
  }
  return t;
}
constexpr std::array<signed char, 256> kHexValue = HexTable();

using words::AnyByteBelow;
using words::AnyLineBreak;
using words::AnyZeroByte;
using words::kHighBits;
using words::kOnes;
using words::Load8;

// Nonzero when some byte of v needs an escape.
inline uint64_t AnyToEscape(uint64_t v) {
  return AnyByteBelow(v, 32) | (v & kHighBits) | AnyZeroByte(v ^ (kOnes * '='));
}

// One piece of a paragraph escaped into out (whose buffer is reused from
// piece to piece, so a line costs one allocation: the list's own copy).
void EscapePiece(std::string& out, std::string_view piece, bool soft_break) {
  // A piece is at most kPieceSize bytes: three out for each, and the '='.
  char buf[kPieceSize * 3 + 8];
  char* w = buf;
  const char* p = piece.data();
  const size_t n = piece.size();
  size_t i = 0;
  while (i < n) {
    // Words never take the last byte, which has a rule of its own.
    if (i + 8 < n) {
      const uint64_t v = Load8(p + i);
      if (!AnyToEscape(v)) {
        std::memcpy(w, &v, 8);
        w += 8;
        i += 8;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(p[i]);
    // A space at the very end of a line is escaped: mail transports and
    // decoders strip trailing blanks, which would lose it.
    if (kEscape[c] || (c == ' ' && !soft_break && i + 1 == n)) {
      *w++ = '=';
      *w++ = kHex[c >> 4];
      *w++ = kHex[c & 15];
    } else {
      *w++ = static_cast<char>(c);
    }
    ++i;
  }
  if (soft_break) *w++ = '=';
  out.assign(buf, static_cast<size_t>(w - buf));
}

// How many of the n bytes at p go on a line of at most max_width encoded
// characters; width gets their encoded width.
size_t BytesThatFit(const char* p, size_t n, size_t max_width, size_t& width) {
  size_t i = 0;
  width = 0;
  while (i < n) {
    if (i + 8 <= n && width + 8 <= max_width && !AnyToEscape(Load8(p + i))) {
      i += 8;
      width += 8;
      continue;
    }
    const size_t w = kEscape[static_cast<unsigned char>(p[i])] ? 3 : 1;
    if (width + w > max_width) break;
    width += w;
    ++i;
  }
  return i;
}

void EncodeParagraph(std::string_view para, platform::TStringList& lines, std::string& scratch) {
  size_t start = 0;
  for (;;) {
    // The rest is the paragraph's last line when it has at most 65 bytes
    // and its escapes (a final blank among them) keep it within 76
    // characters (RFC 2045, 6.7).
    const size_t rest = para.size() - start;
    size_t width = 0;
    if (rest <= kPieceSize) {
      const size_t n = BytesThatFit(para.data() + start, rest, kMaxLine, width);
      const size_t final_blank = rest > 0 && para.back() == ' ' ? 2 : 0;  // " " goes out as "=20"
      if (n == rest && width + final_blank <= kMaxLine) {
        EscapePiece(scratch, para.substr(start), false);
        lines.Add(scratch);
        return;
      }
    }
    // A piece ending in a soft break: at most 65 bytes, and at most 75
    // characters before the "=". Break before the last space at or just
    // after that window; a space at the window's first byte would give an
    // empty piece.
    const size_t fit = BytesThatFit(para.data() + start, std::min(rest, kPieceSize), kMaxLine - 1, width);
    size_t end = start + fit;
    for (size_t p = std::min(start + fit, para.size() - 1); p > start; --p) {
      if (para[p] == ' ') {
        end = p;
        break;
      }
    }
    EscapePiece(scratch, para.substr(start, end - start), true);
    lines.Add(scratch);
    start = end;
  }
}

}  // namespace

void TQuotedPrintable::Encode() {
  std::string data;
  stream_.SetPosition(0);
  const int64_t size = stream_.Size();
  if (size > 0) data.reserve(static_cast<size_t>(size));
  char buffer[16384];
  for (;;) {
    platform::ProcessMessages();
    int64_t n = stream_.Read(buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }

  std::string scratch;
  const char* const text = data.data();
  const size_t n = data.size();
  size_t i = 0;
  while (i < n) {
    // The paragraph runs to the next CR or LF; the last byte of the stream
    // is always data, even when it is one of them.
    size_t end = i;
    while (end + 9 <= n && !AnyLineBreak(Load8(text + end))) end += 8;
    while (end + 1 < n && text[end] != '\r' && text[end] != '\n') ++end;
    size_t next;
    if (end + 1 >= n) {
      end = n;
      next = n;
    } else {
      next = end + 1;
      if (text[end] == '\r' && text[next] == '\n') ++next;
    }
    if (end - i > kParagraphLimit) TooLarge();
    EncodeParagraph(std::string_view(text + i, end - i), lines_, scratch);
    i = next;
    platform::ProcessMessages();
  }
  if (n == 0) lines_.Add("");
}

void QPEncodeExact(std::string_view data, platform::TStringList& lines) {
  std::string scratch;
  size_t start = 0;
  for (;;) {
    size_t end = data.find("\r\n", start);
    std::string_view para = data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (para.size() > TQuotedPrintable::kParagraphLimit) TooLarge();
    EncodeParagraph(para, lines, scratch);  // an empty one is one empty line
    platform::ProcessMessages();
    if (end == std::string_view::npos) return;
    start = end + 2;
  }
}

namespace {

// Decodes line (without its soft break, which the caller took off) to w,
// which has room for line.size() + 8 bytes; returns the end of what it wrote.
char* DecodeInto(char* w, std::string_view line) {
  const char* p = line.data();
  const char* const stop = p + line.size();
  while (p < stop) {
    if (stop - p >= 8) {
      // Plain text a word at a time, up to the next '='.
      const uint64_t v = Load8(p);
      std::memcpy(w, &v, 8);
      const uint64_t eq = AnyZeroByte(v ^ (kOnes * '='));
      if (!eq) {
        w += 8;
        p += 8;
        continue;
      }
      const int skip = __builtin_ctzll(eq) / 8;  // the lowest hit is exact
      w += skip;
      p += skip;
    } else if (*p != '=') {
      *w++ = *p++;
      continue;
    }
    // p is at '='.
    if (stop - p > 2) {
      const int hi = kHexValue[static_cast<unsigned char>(p[1])];
      const int lo = kHexValue[static_cast<unsigned char>(p[2])];
      if (hi >= 0 && lo >= 0) {
        *w++ = static_cast<char>(hi * 16 + lo);
        p += 3;
        continue;
      }
    }
    *w++ = '=';  // not an escape: stays as written
    ++p;
  }
  return w;
}

// Takes a soft break (and the blanks a transport may add after it) off line.
bool CutSoftBreak(std::string_view& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  const bool soft_break = end > 0 && line[end - 1] == '=';
  if (soft_break) line = line.substr(0, end - 1);
  return soft_break;
}

}  // namespace

bool QPDecodeAppend(std::string& out, std::string_view line) {
  const bool soft_break = CutSoftBreak(line);
  const size_t start = out.size();
  out.resize(start + line.size() + 8);
  char* end = DecodeInto(out.data() + start, line);
  out.resize(static_cast<size_t>(end - out.data()));
  return soft_break;
}

std::string QPDecodeLine(std::string_view line, bool& soft_break) {
  std::string out;
  soft_break = QPDecodeAppend(out, line);
  return out;
}

void TQuotedPrintable::Decode() {
  // Whole paragraphs collect in buf and go to the stream in blocks; buf is
  // sized ahead (used counts what it holds) so that a line is decoded
  // straight into it. The paragraph in hand starts at para_start.
  std::string buf(kFlushSize + 4096, '\0');
  size_t used = 0, para_start = 0;
  for (const std::string& text : lines_.Items()) {
    std::string_view line(text);
    const bool soft = CutSoftBreak(line);
    if (buf.size() < used + line.size() + 10) buf.resize(used + line.size() + 10 + kFlushSize);
    used = static_cast<size_t>(DecodeInto(buf.data() + used, line) - buf.data());
    if (used - para_start + 1 > kParagraphLimit) {
      // What was complete before the oversized paragraph is kept.
      stream_.WriteBuffer(buf.data(), static_cast<int64_t>(para_start));
      TooLarge();
    }
    if (soft) continue;
    buf[used++] = '\r';
    buf[used++] = '\n';
    para_start = used;
    if (used >= kFlushSize) {
      stream_.WriteBuffer(buf.data(), static_cast<int64_t>(used));
      used = para_start = 0;
    }
    platform::ProcessMessages();
  }
  stream_.WriteBuffer(buf.data(), static_cast<int64_t>(used));
}

std::string QPDecodeStr(std::string_view text) {
  bool soft = false;
  std::string s = QPDecodeLine(text, soft);
  size_t stop = s.find_first_of(std::string_view("\r\n\0", 3));
  if (stop != std::string::npos) s.resize(stop);
  return s;
}

}  // namespace mail
