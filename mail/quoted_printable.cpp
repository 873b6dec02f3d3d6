#include "mail/quoted_printable.h"

#include "platform/exceptions.h"
#include "platform/pump.h"
#include "platform/streams.h"
#include "platform/string_list.h"

namespace mail {

namespace {

constexpr size_t kPieceSize = 65;
const char kHex[] = "0123456789ABCDEF";

[[noreturn]] void TooLarge() { throw platform::Exception("Paragraph is too large"); }

void AppendEscaped(std::string& out, unsigned char c) {
  out += '=';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

std::string EscapePiece(std::string_view piece, bool soft_break) {
  std::string out;
  out.reserve(piece.size() + 8);
  for (size_t i = 0; i < piece.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(piece[i]);
    // A space at the very end of a line is escaped: mail transports and
    // decoders strip trailing blanks, which would lose it.
    bool line_end_space = c == ' ' && !soft_break && i + 1 == piece.size();
    if (c < 32 || c == '=' || c >= 128 || line_end_space)
      AppendEscaped(out, c);
    else
      out += static_cast<char>(c);
  }
  if (soft_break) out += '=';
  return out;
}

void EncodeParagraph(std::string_view para, platform::TStringList& lines) {
  size_t start = 0;
  for (;;) {
    if (para.size() - start <= kPieceSize) {
      lines.Add(EscapePiece(para.substr(start), false));
      return;
    }
    // Break before the last space at or just after the 65-byte window; a
    // space at the window's first byte would give an empty piece.
    size_t end = start + kPieceSize;
    for (size_t p = start + kPieceSize; p > start; --p) {
      if (para[p] == ' ') {
        end = p;
        break;
      }
    }
    lines.Add(EscapePiece(para.substr(start, end - start), true));
    start = end;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void TQuotedPrintable::Encode() {
  std::string data;
  stream_.SetPosition(0);
  char buffer[16384];
  for (;;) {
    platform::ProcessMessages();
    int64_t n = stream_.Read(buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }

  std::string para;
  size_t i = 0, n = data.size();
  while (i < n) {
    para.clear();
    while (i < n) {
      char c = data[i++];
      if (i == n) {  // the last byte of the stream is always data
        para += c;
        break;
      }
      if (c == '\r' || c == '\n') {
        if (c == '\r' && data[i] == '\n') ++i;
        break;
      }
      para += c;
      if (para.size() > kParagraphLimit) TooLarge();
    }
    if (para.size() > kParagraphLimit) TooLarge();
    EncodeParagraph(para, lines_);
    platform::ProcessMessages();
  }
  if (n == 0) lines_.Add("");
}

std::string QPDecodeLine(std::string_view line, bool& soft_break) {
  // A soft break may be followed by blanks that a transport added.
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  soft_break = end > 0 && line[end - 1] == '=';
  if (soft_break) line = line.substr(0, end - 1);

  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '=' && i + 2 < line.size()) {
      int hi = HexValue(line[i + 1]);
      int lo = HexValue(line[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

void TQuotedPrintable::Decode() {
  std::string para;
  for (int k = 0; k < lines_.Count(); ++k) {
    bool soft = false;
    std::string decoded = QPDecodeLine(lines_[k], soft);
    if (para.size() + decoded.size() + 1 > kParagraphLimit) TooLarge();
    para += decoded;
    if (soft) continue;
    para += "\r\n";
    stream_.WriteString(para);
    para.clear();
    platform::ProcessMessages();
  }
  if (!para.empty()) stream_.WriteString(para);
}

std::string QPDecodeStr(std::string_view text) {
  bool soft = false;
  std::string s = QPDecodeLine(text, soft);
  size_t stop = s.find_first_of(std::string_view("\r\n\0", 3));
  if (stop != std::string::npos) s.resize(stop);
  return s;
}

}  // namespace mail
