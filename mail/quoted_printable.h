// Quoted-printable between a byte stream and a list of text lines, one
// paragraph (the bytes between two line breaks) at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {
class TStream;
class TStringList;
}  // namespace platform

namespace mail {

class TQuotedPrintable {
 public:
  // Neither the stream nor the list is owned.
  TQuotedPrintable(platform::TStream& stream, platform::TStringList& lines) : stream_(stream), lines_(lines) {}

  // Reads the whole stream from position 0 and appends the encoded lines.
  // CR LF, a lone CR and a lone LF each end a paragraph, except that the very
  // last byte of the stream is always data (a final lone LF comes out as
  // "=0A"). Paragraphs go out in pieces of at most 65 raw bytes, broken
  // before a space where one is near, with a soft break ("=") between; a
  // piece with many escapes is shorter, so that no encoded line, its soft
  // break included, has more than 76 characters (RFC 2045, 6.7).
  void Encode();
  // Decodes the list from its first line and writes at the stream's
  // position; every line that does not end in a soft break ends with CR LF.
  void Decode();

  // A paragraph longer than this raises platform::Exception "Paragraph is too
  // large"; what was written before stays.
  static constexpr size_t kParagraphLimit = 24575;

 private:
  platform::TStream& stream_;
  platform::TStringList& lines_;
};

// Quoted-printable lines that decode to exactly the given bytes: only CR LF
// breaks a line, and a lone CR or LF is escaped like any other control byte.
// Joined with CR LF, with none after the last, the lines decode to data, so
// data that ends in CR LF gives an empty last line (and empty data one empty
// line). Pieces and the paragraph limit are those of TQuotedPrintable.
void QPEncodeExact(std::string_view data, platform::TStringList& lines);

// One line of quoted-printable text decoded; a soft break at its end is
// dropped, and the result ends at the first line break or NUL it decodes to.
std::string QPDecodeStr(std::string_view text);

// The escapes of one line decoded (=XX with two hex digits; anything else
// after '=' stays as written). soft_break tells whether the line ended in a
// soft break, which is not part of the result.
std::string QPDecodeLine(std::string_view line, bool& soft_break);

// The same, appending to out (the form for loops over many lines, which then
// reuse one buffer); answers whether the line ended in a soft break.
bool QPDecodeAppend(std::string& out, std::string_view line);

}  // namespace mail
