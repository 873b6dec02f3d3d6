#include "newsletter/rtf_text.h"

#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

namespace newsletter {

namespace {

// Standard UTF-8 in one to four bytes; for example, U+2014 becomes E2 80 94.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252: 0x80..0x9F differ from Latin-1 (unassigned ones stay as is).
uint32_t FromCp1252(unsigned char c) {
  static const uint16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // Bytes below 0x80 and from 0xA0 up map to the same code point, as in Latin-1, and pass through
  // unchanged.
  return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
}

// Groups whose content is not part of the text.
bool IsSkippedDestination(std::string_view word) {
  static const char* const skipped[] = {"fonttbl", "colortbl", "stylesheet", "info",   "pict",      "object",
                                        "header",  "footer",   "headerl",    "headerr", "footerl",  "footerr",
                                        "themedata", "datastore", "latentstyles", "listtable", "listoverridetable",
                                        "rsidtbl", "generator", "xmlnstbl", "mmathPr", "filetbl"};
  for (const char* s : skipped)
    if (word == s) return true;
  return false;
}

struct State {
  bool skip = false;
  int uc = 1;  // fallback characters after \uN
};

}  // namespace

bool IsRtfDocument(const std::string& bytes) {
  size_t start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string::npos && bytes.compare(start, 5, "{\\rtf") == 0;
}

std::string RtfToText(const std::string& rtf) {
  std::string out;
  // The bottom state is never popped, so an unmatched "}" leaves the outer state in place.
  std::vector<State> stack{State{}};
  int pending_skip = 0;  // fallback characters still to drop after \uN
  size_t i = 0;
  const size_t n = rtf.size();
  bool group_start = false;  // right after "{": a destination may follow

  auto emit = [&](const std::string& s) {
    if (pending_skip > 0) {
      --pending_skip;
      return;
    }
    if (!stack.back().skip) out += s;
  };
  auto emit_cp = [&](uint32_t cp) {
    std::string s;
    AppendUtf8(s, cp);
    emit(s);
  };

  while (i < n) {
    char c = rtf[i];
    if (c == '{') {
      stack.push_back(stack.back());
      group_start = true;
      ++i;
      continue;
    }
    bool at_group_start = group_start;
    group_start = false;
    if (c == '}') {
      if (stack.size() > 1) stack.pop_back();
      // Fallback characters do not run past the end of their group.
      pending_skip = 0;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      emit(std::string(1, c));
      ++i;
      continue;
    }
    // A control symbol or word.
    if (i + 1 >= n) break;
    char d = rtf[i + 1];
    // Control symbol: a backslash and one non-letter, consumed together.
    if (!std::isalpha(static_cast<unsigned char>(d))) {
      i += 2;
      switch (d) {
        case '\\': case '{': case '}': emit(std::string(1, d)); break;
        case '~': emit(" "); break;
        case '_': emit("-"); break;
        // \* marks the group as ignorable only right after its "{"; elsewhere it is dropped on its
        // own.
        case '*': if (at_group_start) stack.back().skip = true; break;
        case '\'':
          // \'e9 reads hex e9, that is 233, and is written as U+00E9 in two UTF-8 bytes; without
          // two hex digits the escape is dropped and what follows is read as text.
          if (i + 2 <= n && std::isxdigit(static_cast<unsigned char>(rtf[i])) &&
              std::isxdigit(static_cast<unsigned char>(rtf[i + 1]))) {
            emit_cp(FromCp1252(static_cast<unsigned char>(std::stoi(rtf.substr(i, 2), nullptr, 16))));
            i += 2;
          }
          break;
        case '\r': case '\n': emit("\n"); break;  // "\" before a line end is a paragraph
        default: break;                            // \- \| \: and the like
      }
      continue;
    }
    // Control word: letters, then an optional signed number of at most 10 digits, then one
    // optional blank.
    size_t j = i + 1;
    while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
    std::string word = rtf.substr(i + 1, j - i - 1);
    bool has_param = false;
    long param = 0;
    size_t k = j;
    if (k < n && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
      bool negative = rtf[k] == '-';
      if (negative) ++k;
      size_t digits = k;
      while (k < n && std::isdigit(static_cast<unsigned char>(rtf[k])) && k - digits < 10) param = param * 10 + (rtf[k++] - '0');
      has_param = k > digits;
      if (negative) param = -param;
    }
    if (k < n && rtf[k] == ' ') ++k;  // the delimiting blank belongs to the word
    i = k;

    if (word == "par" || word == "line" || word == "sect" || word == "page") {
      emit("\n");
    } else if (word == "tab") {
      emit("\t");
    } else if (word == "emdash") {
      emit_cp(0x2014);
    } else if (word == "endash") {
      emit_cp(0x2013);
    } else if (word == "bullet") {
      emit_cp(0x2022);
    } else if (word == "lquote") {
      emit_cp(0x2018);
    } else if (word == "rquote") {
      emit_cp(0x2019);
    } else if (word == "ldblquote") {
      emit_cp(0x201C);
    } else if (word == "rdblquote") {
      emit_cp(0x201D);
    } else if (word == "uc" && has_param) {
      stack.back().uc = static_cast<int>(param);
    } else if (word == "u" && has_param) {
      long cp = param < 0 ? param + 65536 : param;
      emit_cp(static_cast<uint32_t>(cp));
      // Set after emitting, so the character itself is kept and the next uc pieces are dropped.
      pending_skip = stack.back().uc;
    } else if (word == "bin" && has_param && param > 0) {
      // Skips exactly param raw bytes after the word and its blank.
      i += static_cast<size_t>(param);  // binary data is never text
    } else if (at_group_start && IsSkippedDestination(word)) {
      stack.back().skip = true;
    }
  }
  return out;
}

}  // namespace newsletter
