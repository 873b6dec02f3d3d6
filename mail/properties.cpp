/*
 * TPropertyWriter appends text in the list layout. TPropertyReader splits the whole text into
 * tokens in its constructor. Callers then call FindList, loop on EndOfList with ReadString or
 * ReadInteger, and finish with ReadListEnd. The token vector always ends with an End token, so
 * reads never run past it. Every error throws with the byte offset where reading stopped.
 */
#include "mail/properties.h"

#include <cctype>
#include <charconv>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace mail {

void TPropertyWriter::WriteListBegin(const std::string& name) {
  text_ += name + " = (\n";
  in_list_ = true;
}

// Printable bytes go in quoted runs, and each control byte closes the run and is written as #NN.
// For example, a, tab, b, quote, c is written as 'a'#9'b''c'. Bytes of 128 and above go inside the
// quotes unchanged.
void TPropertyWriter::WriteString(std::string_view value) {
  text_ += "  ";
  bool quoted = false;
  for (unsigned char c : value) {
    if (c < 32 || c == 127) {
      if (quoted) text_ += '\'';
      quoted = false;
      text_ += '#' + std::to_string(c);
      continue;
    }
    if (!quoted) text_ += '\'';
    quoted = true;
    if (c == '\'') text_ += '\'';
    text_ += static_cast<char>(c);
  }
  if (quoted) text_ += '\'';
  // Without this an empty value would write nothing, and the reader would find no string token.
  if (value.empty()) text_ += "''";
  text_ += '\n';
}

void TPropertyWriter::WriteInteger(int64_t value) { text_ += "  " + std::to_string(value) + "\n"; }

void TPropertyWriter::WriteListEnd() {
  text_ += ")\n";
  in_list_ = false;
}

// Tokenizing here means malformed text throws from the constructor, before any read.
TPropertyReader::TPropertyReader(std::string text) : text_(std::move(text)) { Tokenize(); }

void TPropertyReader::Fail(const std::string& what, size_t offset) const {
  throw platform::EInOutError("Invalid property text at byte " + std::to_string(offset) + ": " + what);
}

void TPropertyReader::Tokenize() {
  size_t i = 0, n = text_.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text_[i]);
    if (c <= ' ') {
      ++i;
    } else if (c == '=') {
      tokens_.push_back({Kind::Equals, "", 0, i++});
    } else if (c == '(') {
      tokens_.push_back({Kind::Open, "", 0, i++});
    } else if (c == ')') {
      tokens_.push_back({Kind::Close, "", 0, i++});
    } else if (c == '\'' || c == '#') {
      // A string: quoted runs and #NN bytes, side by side.
      Token t{Kind::String, "", 0, i};
      while (i < n && (text_[i] == '\'' || text_[i] == '#')) {
        if (text_[i] == '\'') {
          ++i;
          for (;;) {
            if (i >= n) Fail("string without closing quote", t.offset);
            if (text_[i] == '\'') {
              // A doubled quote inside a run yields one quote and does not end the run.
              if (i + 1 < n && text_[i + 1] == '\'') {
                t.text += '\'';
                i += 2;
                continue;
              }
              ++i;
              break;
            }
            t.text += text_[i++];
          }
        } else {
          size_t start = ++i;
          while (i < n && std::isdigit(static_cast<unsigned char>(text_[i]))) ++i;
          int code = -1;
          auto r = std::from_chars(text_.data() + start, text_.data() + i, code);
          // A '#' without digits fails here, and so does a code above 255; a digit run too long
          // for int makes from_chars report an error and fails too.
          if (start == i || r.ec != std::errc() || code < 0 || code > 255) Fail("bad character code", start);
          t.text += static_cast<char>(code);
        }
      }
      tokens_.push_back(std::move(t));
    } else if (c == '-' || std::isdigit(c)) {
      size_t start = i++;
      while (i < n && std::isdigit(static_cast<unsigned char>(text_[i]))) ++i;
      Token t{Kind::Integer, "", 0, start};
      auto r = std::from_chars(text_.data() + start, text_.data() + i, t.number);
      if (r.ec != std::errc() || r.ptr != text_.data() + i) Fail("bad number", start);
      tokens_.push_back(std::move(t));
    } else if (std::isalpha(c) || c == '_') {
      size_t start = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(text_[i])) || text_[i] == '_' || text_[i] == '.')) ++i;
      tokens_.push_back({Kind::Name, text_.substr(start, i - start), 0, start});
    } else {
      Fail("unexpected character", i);
    }
  }
  tokens_.push_back({Kind::End, "", 0, n});
}

const TPropertyReader::Token& TPropertyReader::Next() {
  const Token& t = tokens_[index_];
  // Next stays on the End token, so reading past the end keeps returning End and the Read methods
  // fail instead of indexing out of range.
  if (t.kind != Kind::End) ++index_;
  return t;
}

bool TPropertyReader::FindList(const std::string& name) {
  // The search always starts at the first token, whatever was read before, and the first Name,
  // '=', '(' sequence with a matching name wins.
  for (size_t i = 0; i + 2 < tokens_.size(); ++i) {
    if (tokens_[i].kind == Kind::Name && platform::SameTextAscii(tokens_[i].text, name) &&
        tokens_[i + 1].kind == Kind::Equals && tokens_[i + 2].kind == Kind::Open) {
      index_ = i + 3;
      return true;
    }
  }
  return false;
}

bool TPropertyReader::EndOfList() {
  const Token& t = tokens_[index_];
  // EndOfList consumes nothing, and an unterminated list throws instead of letting the caller's
  // loop run forever.
  if (t.kind == Kind::End) Fail("list without its end", t.offset);
  return t.kind == Kind::Close;
}

std::string TPropertyReader::ReadString() {
  const Token& t = Next();
  if (t.kind != Kind::String) Fail("a string was expected", t.offset);
  return t.text;
}

int64_t TPropertyReader::ReadInteger() {
  const Token& t = Next();
  if (t.kind != Kind::Integer) Fail("a number was expected", t.offset);
  return t.number;
}

void TPropertyReader::ReadListEnd() {
  const Token& t = Next();
  if (t.kind != Kind::Close) Fail("the list end was expected", t.offset);
}

}  // namespace mail
