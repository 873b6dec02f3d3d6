/*
 * Converts between bytes and uuencoded text one line at a time, and recognizes the "begin" line
 * that opens a uuencoded file along with the name it carries. UUEncodeLine and UUDecodeLine share
 * the two helpers below, Char and Value, which map six-bit values to characters and back. Both
 * call platform::ProcessMessages before working on a line.
 */
#include "mail/uuencode.h"

#include "platform/exceptions.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace mail {

namespace {
// Value 0 becomes a backquote rather than a space, so no encoded character is blank: 1 gives '!'
// and 63 gives '_'.
char Char(unsigned v) { return v == 0 ? '`' : static_cast<char>(32 + v); }

// The inverse of Char. A space, which Char never produces, is rejected, as is anything above '_'.
unsigned Value(char c) {
  if (c == '`') return 0;
  if (c >= '!' && c <= '_') return static_cast<unsigned>(c - 32);
  throw platform::EInOutError("Invalid Character");
}
}  // namespace

// Example: 3 bytes give the length character '#' (32 + 3) and then four characters. A last group
// of 1 byte gives two characters and one of 2 bytes gives three, so 45 bytes make 1 + 15 * 4 = 61
// characters.
std::string UUEncodeLine(std::string_view bytes) {
  platform::ProcessMessages();
  if (bytes.size() > 63) throw platform::Exception("A uuencoded line holds at most 63 bytes");
  std::string out;
  out += Char(static_cast<unsigned>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // n is 3 for every group except the last, which may hold 1 or 2 bytes.
    size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += Char(v >> 18);
    out += Char((v >> 12) & 63);
    if (n > 1) out += Char((v >> 6) & 63);
    if (n > 2) out += Char(v & 63);
  }
  return out;
}

// Characters are taken four at a time, each group giving three bytes; missing characters in a
// short last group count as zero. With length 1, one group still yields three bytes, and the
// resize below keeps the first.
std::string UUDecodeLine(std::string_view line) {
  platform::ProcessMessages();
  if (line.empty()) return "";
  size_t length = Value(line[0]);
  std::string out;
  out.reserve(length + 3);
  // The loop stops once length bytes are gathered, so characters past that point are never checked
  // by Value.
  for (size_t i = 1; i < line.size() && out.size() < length; i += 4) {
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 6 | (i + k < line.size() ? Value(line[i + k]) : 0);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>((v >> 8) & 255);
    out += static_cast<char>(v & 255);
  }
  if (out.size() > length) out.resize(length);
  return out;
}

// The line needs more than 8 characters and "begin" in any case. After blanks are trimmed, three
// digits must follow; the name after them is not checked here.
bool IsUUBeginLine(std::string_view line) {
  if (line.size() <= 8 || platform::UpperCaseAscii(line.substr(0, 5)) != "BEGIN") return false;
  std::string rest = platform::TrimBlanks(line.substr(5));
  if (rest.size() < 3) return false;
  for (size_t i = 0; i < 3; ++i)
    if (rest[i] < '0' || rest[i] > '9') return false;
  return true;
}

// Takes the name from offset 10, the fixed width of "begin NNN ". An unclosed quote gives an empty
// name, and without a space the name runs to the end of the line.
std::string UUFileName(std::string_view line) {
  if (line.size() <= 10) return "";
  std::string_view rest = line.substr(10);
  if (!rest.empty() && rest[0] == '"') {
    size_t close = rest.find('"', 1);
    return close == std::string_view::npos ? "" : std::string(rest.substr(1, close - 1));
  }
  return std::string(rest.substr(0, rest.find(' ')));
}

}  // namespace mail
