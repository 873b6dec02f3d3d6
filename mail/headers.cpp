/*
 * Reads values out of raw header lines, which are held one per list entry; a line that begins with
 * a space or a tab continues the header above it. Names match by ASCII prefix without regard to
 * case. The value readers unfold continuations with one space and pass the text to the
 * encoded-word decoders. Parameter lookup splits a value at unquoted semicolons and rebuilds RFC
 * 2231 pieces in index order before converting them from their charset.
 */
#include "mail/headers.h"

#include <map>

#include "mail/encoded_words.h"
#include "platform/text.h"

namespace mail {

namespace {

using platform::TrimBlanks;

// An empty line is no continuation, so unfolding stops at the blank line that ends a header block.
bool IsContinuation(const std::string& line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// "Subject" and "Subject:" both become the key "Subject:", so a prefix match needs the colon right
// after the name: "To:" matches neither "Toxic:" nor "To :".
std::string WithColon(std::string_view name) {
  std::string n(name);
  if (n.empty() || n.back() != ':') n += ':';
  return n;
}

// True when the line is a header called name (the name as a whole, so "To"
// never matches "Toxic:").
bool IsHeaderNamed(std::string_view line, std::string_view name) {
  // The colon is taken off so that blanks may stand between the name and the colon: "To :"
  // matches, but a bare "To" with no colon does not.
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  if (!StartsWithNoCase(line, name)) return false;
  size_t i = name.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && line[i] == ':';
}

// Splits at commas outside quotes, parentheses and angle brackets.
std::vector<std::string> SplitAddressText(std::string_view text) {
  std::vector<std::string> pieces;
  std::string current;
  bool quoted = false;
  int parens = 0, angles = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes, a backslash and the character after it are both kept, so an escaped quote
      // does not end the quoted text.
      if (c == '\\' && i + 1 < text.size()) {
        current += c;
        c = text[++i];
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++parens;
    } else if (c == ')' && parens > 0) {
      --parens;
    } else if (c == '<') {
      ++angles;
    } else if (c == '>' && angles > 0) {
      --angles;
    } else if (c == ',' && parens == 0 && angles == 0) {
      pieces.push_back(std::move(current));
      current.clear();
      continue;
    }
    current += c;
  }
  // The last piece is always added, so empty text yields one empty piece, which the caller drops.
  pieces.push_back(std::move(current));
  return pieces;
}

std::string PercentDecode(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is copied as it is; "%41b" gives "Ab".
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits a header value into its ';'-separated segments (outside quotes).
std::vector<std::string_view> Segments(std::string_view value) {
  std::vector<std::string_view> out;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // A backslash inside quotes skips the next byte, so an escaped quote does not flip the quoted
    // state.
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      out.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  // The text after the last unquoted ";" is always a segment: `text/plain; name="a;b"` gives
  // "text/plain" and ` name="a;b"`.
  out.push_back(value.substr(start));
  return out;
}

std::string ParamText(std::string_view raw) {
  std::string v = TrimBlanks(raw);
  // A quoted value is unescaped and ends at its closing quote, or at the end of the text when
  // there is none.
  if (!v.empty() && v[0] == '"') {
    std::string out;
    for (size_t i = 1; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) {
        out += v[++i];
      } else if (v[i] == '"') {
        break;
      } else {
        out += v[i];
      }
    }
    return out;
  }
  size_t end = v.find_first_of(" \t");
  if (end != std::string::npos) v.resize(end);
  while (!v.empty() && v.back() == ';') v.pop_back();
  return TrimBlanks(v);
}

}  // namespace

std::string GetHeaderValue(const platform::TStringList& headers, std::string_view name) {
  if (headers.Empty()) return "";
  std::string key = WithColon(name);
  int n = headers.Count();
  for (int i = 0; i < n; ++i) {
    const std::string& line = headers[i];
    if (!StartsWithNoCase(line, key)) continue;
    std::string value = TrimBlanks(std::string_view(line).substr(line.find(':') + 1));
    for (int k = i + 1; k < n && IsContinuation(headers[k]); ++k) {
      value += ' ';
      value += TrimBlanks(headers[k]);
    }
    if (platform::SameTextAscii(key, "Content-Type:") || platform::SameTextAscii(key, "X-UIDL:")) return value;
    // A mailbox header is parsed afterwards, and ParseAddress cuts the name
    // and the mailbox each on its own; cut here, a long display name would
    // take the mailbox with it and leave an unparsable text.
    for (const char* whole : {"From:", "Sender:", "Reply-To:"})
      if (platform::SameTextAscii(key, whole)) return DecodeHeaderWordsWhole(value);
    return DecodeHeaderWords(value);
  }
  return "";
}

void GetHeaderAddresses(const platform::TStringList& headers, std::string_view name, platform::TStringList& list) {
  list.Clear();
  int n = headers.Count();
  for (int i = 0; i < n; ++i) {
    const std::string& line = headers[i];
    if (!IsHeaderNamed(line, name)) continue;
    std::string text = line.substr(line.find(':') + 1);
    // The index moves past the continuation lines, so they are never checked again as headers.
    while (i + 1 < n && IsContinuation(headers[i + 1])) {
      text += ' ';
      text += TrimBlanks(headers[++i]);
    }
    for (const auto& piece : SplitAddressText(text)) {
      // Not cut as a whole: a long display name would take the mailbox
      // behind it along.
      std::string address = TrimBlanks(DecodeHeaderWordsWhole(TrimBlanks(piece)));
      if (!address.empty()) list.Add(address);
    }
  }
}

void DeleteHeader(platform::TStringList& headers, std::string_view name) {
  std::string key = WithColon(name);
  for (int i = 0; i < headers.Count(); ++i) {
    if (!StartsWithNoCase(headers[i], key)) continue;
    // Deleting shifts the next line to index i, so continuations are removed at that same index
    // until a header line appears.
    headers.Delete(i);
    while (i < headers.Count() && IsContinuation(headers[i])) headers.Delete(i);
    return;
  }
}

void CutHeaderBlock(platform::TStringList& headers) {
  for (int i = 0; i < headers.Count(); ++i) {
    if (!headers[i].empty()) continue;
    while (headers.Count() > i) headers.Delete(headers.Count() - 1);
    return;
  }
}

std::string GetParamValue(std::string_view param, std::string_view value) {
  auto segments = Segments(value);
  std::string star = std::string(param) + "*";
  std::map<int, std::pair<std::string, bool>> parts;  // RFC 2231 pieces: text, extended
  for (auto seg : segments) {
    size_t eq = seg.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = TrimBlanks(seg.substr(0, eq));
    // A plain parameter returns at once, even when RFC 2231 pieces came before it.
    if (platform::SameTextAscii(key, param)) return ParamText(seg.substr(eq + 1));
    if (!StartsWithNoCase(key, star)) continue;
    std::string rest = key.substr(star.size());  // "", "0", "0*", "1", ...
    // A trailing "*" marks percent-encoded text: "name*=" alone is index 0 extended, and "name*1"
    // is index 1 plain.
    bool extended = rest.empty() || rest.back() == '*';
    if (!rest.empty() && rest.back() == '*') rest.pop_back();
    int index = 0;
    if (!rest.empty()) {
      for (char c : rest)
        if (c < '0' || c > '9') index = -1;
      // Keys with a non-digit or more than four digits are skipped, so stoi only ever sees up to
      // four digits.
      if (index < 0 || rest.size() > 4) continue;
      index = std::stoi(rest);
    }
    parts[index] = {ParamText(seg.substr(eq + 1)), extended};
  }
  if (parts.empty()) return "";
  std::string charset, bytes;
  bool first = true;
  // The map runs in index order, so the pieces join in numeric order whatever their order in the
  // header.
  for (auto& [index, part] : parts) {
    std::string text = part.first;
    if (part.second) {
      // Only the lowest-index piece, and only when it is extended, carries charset'language':
      // `t*0*=us-ascii'en'This%20is; t*1=" fun"` gives charset us-ascii and "This is fun".
      if (first) {
        size_t q1 = text.find('\'');
        size_t q2 = q1 == std::string::npos ? q1 : text.find('\'', q1 + 1);
        if (q2 != std::string::npos) {
          charset = text.substr(0, q1);
          text = text.substr(q2 + 1);
        }
      }
      text = PercentDecode(text);
    }
    bytes += text;
    first = false;
  }
  std::string converted;
  // Without a charset, or when ConvertToUtf8 returns false, the raw bytes are returned.
  if (!charset.empty() && ConvertToUtf8(bytes, charset, converted)) return converted;
  return bytes;
}

// `text/plain; charset=x` gives "text/plain".
std::string FirstToken(std::string_view value) {
  std::string v = TrimBlanks(value);
  size_t end = v.find_first_of(" ;");
  if (end != std::string::npos) v.resize(end);
  return TrimBlanks(v);
}

}  // namespace mail
