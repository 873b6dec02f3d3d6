/*
 * Decodes RFC 2047 encoded words in header values and encodes UTF-8 text as Q words, converting
 * other character sets to UTF-8 through iconv. DecodeHeaderWordsWhole scans for "=?". FindWordEnd
 * then finds the closing "?=", and DecodeWord decodes the B or Q text and passes it to
 * ConvertToUtf8. A word that fails is copied unchanged. EncodeHeaderWords goes the other way: it
 * encodes one character at a time and closes a word whenever the next piece would overflow the
 * line limit, preferring to split just after the last space. The functions share no state.
 */
#include "mail/encoded_words.h"

#include <iconv.h>

#include <cerrno>

#include "mail/base64.h"
#include "mail/quoted_printable.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace mail {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsEncodingLetter(char c) { return c == 'B' || c == 'b' || c == 'Q' || c == 'q'; }

// Position of the "?=" that closes the word opened at s, or npos. The "?"
// that follows the encoding letter never closes it, even when the encoded
// text begins with "=".
size_t FindWordEnd(std::string_view text, size_t s) {
  // Starts past the opening "=?". In "=?utf-8?Q?=41?=", the "?=" right after "Q" has '?' and a B/Q
  // letter before it, so it is skipped and the final "?=" closes the word.
  for (size_t i = s + 2; i + 1 < text.size(); ++i) {
    if (text[i] != '?' || text[i + 1] != '=') continue;
    if (i >= 2 && text[i - 2] == '?' && IsEncodingLetter(text[i - 1])) continue;
    return i;
  }
  return std::string_view::npos;
}

// Decodes the inside of one word ("charset?L?text"); false when it is no
// word this reader understands.
bool DecodeWord(std::string_view inner, std::string& out) {
  size_t q = inner.find('?');
  // Requires the "charset?L?" shape: the letter at q+1 and a '?' at q+2, with q+2 inside the text.
  if (q == std::string_view::npos || q + 2 >= inner.size() || inner[q + 2] != '?') return false;
  std::string charset(inner.substr(0, q));
  size_t star = charset.find('*');  // RFC 2231 language suffix
  if (star != std::string::npos) charset.resize(star);
  char letter = inner[q + 1];
  std::string_view encoded = inner.substr(q + 3);
  std::string bytes;
  try {
    if (letter == 'B' || letter == 'b') {
      bytes = Base64DecodeStr(encoded);
    } else if (letter == 'Q' || letter == 'q') {
      std::string t(encoded);
      for (auto& c : t)
        if (c == '_') c = ' ';
      bool soft = false;
      bytes = QPDecodeLine(t, soft);
      // QPDecodeLine reads a trailing '=' as a soft break and drops it, so it is put back here.
      if (soft) bytes += '=';  // a Q word has no soft breaks: the '=' was text
    } else {
      return false;
    }
  } catch (const platform::EInOutError&) {
    // A malformed word makes the decoders throw. Nothing has been appended to out yet, so the
    // caller can copy the raw word instead.
    return false;
  }
  std::string converted;
  // If the conversion fails or the set is ASCII/UTF-8, the decoded bytes are kept as they are.
  if (ConvertToUtf8(bytes, charset, converted)) bytes = std::move(converted);
  for (auto& c : bytes)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  out += bytes;
  return true;
}

}  // namespace

bool HasEightBitBytes(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 128) return true;
  return false;
}

bool ConvertToUtf8(std::string_view bytes, const std::string& charset, std::string& out) {
  std::string cs = platform::LowerCaseAscii(platform::TrimBlanks(charset));
  // These sets need no conversion, so false leaves the bytes as they stand.
  if (cs.empty() || cs == "utf-8" || cs == "utf8" || cs == "us-ascii" || cs == "ascii") return false;
  iconv_t cd = iconv_open("UTF-8", cs.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  // Allows four output bytes per input byte plus slack; the E2BIG branch grows the buffer if that
  // is not enough.
  result.resize(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* o = result.data();
  size_t out_left = result.size();
  bool ok = true;
  while (in_left > 0) {
    size_t r = iconv(cd, &in, &in_left, &o, &out_left);
    // A result other than -1 means all input was converted.
    if (r != static_cast<size_t>(-1)) break;
    // The output is full. Resizing may move the buffer, so o is recomputed from the count already
    // written.
    if (errno == E2BIG) {
      size_t used = result.size() - out_left;
      result.resize(result.size() * 2);
      o = result.data() + used;
      out_left = result.size() - used;
      continue;
    }
    ok = false;
    break;
  }
  // The flush call writes any closing shift sequence a stateful set needs.
  if (ok) iconv(cd, nullptr, nullptr, &o, &out_left);
  iconv_close(cd);
  if (!ok) return false;
  // Drops the unused tail of the buffer.
  result.resize(result.size() - out_left);
  out = std::move(result);
  return true;
}

std::string DecodeHeaderWords(std::string_view text) {
  return platform::CutShortString(DecodeHeaderWordsWhole(text));
}

std::string DecodeHeaderWordsWhole(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t s = text.find("=?", pos);
    if (s == std::string_view::npos) {
      out += text.substr(pos);
      break;
    }
    size_t e = FindWordEnd(text, s);
    if (e == std::string_view::npos) {  // never closes: the rest stays as it is
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, s - pos);
    // Only the inside of the word goes to DecodeWord, without "=?" and "?=".
    if (!DecodeWord(text.substr(s + 2, e - s - 2), out)) {
      // The failed word, including its "?=", is copied and the scan resumes after it.
      out += text.substr(s, e + 2 - s);
      pos = e + 2;
      continue;
    }
    // White space between two encoded words is not part of the text.
    size_t next = e + 2;
    size_t k = next;
    while (k < text.size() && IsBlank(text[k])) ++k;
    // Blanks are skipped only when another "=?" follows. "=?..?= =?..?=" joins the two words,
    // while "=?..?= abc" keeps its space.
    if (k > next && text.substr(k, 2) == "=?") next = k;
    pos = next;
  }
  return out;
}

std::vector<std::string> EncodeHeaderWords(std::string_view text, size_t first_limit) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string head = "=?utf-8?Q?", tail = "?=";
  // head (10) plus tail (2): 12 characters of every word are framing.
  const size_t frame = head.size() + tail.size();
  std::vector<std::string> words;
  // The word being filled, one encoded character per entry; after_space
  // counts the entries up to and including its last space.
  std::vector<std::string> current;
  size_t current_size = 0, after_space = 0;
  size_t limit = first_limit;
  auto emit = [&](size_t count) {
    std::string word = head;
    for (size_t k = 0; k < count; ++k) word += current[k];
    words.push_back(word + tail);
    // Entries past the split stay in current and begin the next word. Every later word gets the
    // 75-character limit.
    current.erase(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(count));
    current_size = 0;
    for (const auto& p : current) current_size += p.size();
    after_space = 0;
    limit = 75;
  };
  size_t i = 0;
  while (i < text.size()) {
    // One whole UTF-8 character (or one stray byte) at a time.
    size_t len = 1;
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // A lead byte decides how many continuation bytes (10xxxxxx) to take. A truncated sequence or
    // a stray byte yields a shorter piece.
    if (lead >= 0xC0) {
      size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      while (len < want && i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
    }
    std::string piece;
    for (size_t k = 0; k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '*' ||
                   c == '+' || c == '-' || c == '/';
      if (c == ' ') {
        piece += '_';
      } else if (plain) {
        piece += static_cast<char>(c);
      } else {
        // For example, 'é' (C3 A9) becomes "=C3=A9".
        piece += '=';
        piece += kHex[c >> 4];
        piece += kHex[c & 15];
      }
    }
    // With first_limit 20, only 8 encoded characters fit beside the frame. An empty word always
    // takes the piece, so each word holds at least one character. The loop repeats while the
    // remainder still overflows.
    while (!current.empty() && frame + current_size + piece.size() > limit)
      emit(after_space > 0 ? after_space : current.size());
    current_size += piece.size();
    current.push_back(std::move(piece));
    // Marks a split point just after this space ("_").
    if (current.back() == "_") after_space = current.size();
    i += len;
  }
  if (!current.empty() || words.empty()) emit(current.size());
  return words;
}

}  // namespace mail
