#include "platform/text.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace platform {

std::string CutShortString(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t n = max_bytes;
  // Step back over continuation bytes so that the cut falls before a lead byte.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

std::string UpperCaseAscii(std::string_view text) {
  std::string r(text);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string LowerCaseAscii(std::string_view text) {
  std::string r(text);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

int CompareTextAscii(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

namespace {
// Lower-cased wide form under the current locale; false when the bytes are no
// valid multibyte text there.
bool FoldWide(const std::string& s, std::wstring& out) {
  std::mbstate_t st{};
  out.clear();
  out.reserve(s.size());
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    wchar_t wc;
    size_t n = std::mbrtowc(&wc, p, static_cast<size_t>(end - p), &st);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return false;
    if (n == 0) n = 1;  // an embedded NUL
    out.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))));
    p += n;
  }
  return true;
}
}  // namespace

int CompareTextLocale(const std::string& a, const std::string& b) {
  thread_local std::wstring wa, wb;
  if (FoldWide(a, wa) && FoldWide(b, wb)) {
    int r = std::wcscoll(wa.c_str(), wb.c_str());
    if (r != 0) return r < 0 ? -1 : 1;
    // Collation may call different texts equal (ignored punctuation); fall
    // back to code points so that only case differences compare equal.
    int c = wa.compare(wb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return CompareTextAscii(a, b);
}

std::string TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace platform
