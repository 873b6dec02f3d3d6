/*
 * Helpers that read one part. They decide where a header block ends, take the type, file name and
 * transfer encoding from the headers, and turn body lines into data. The functions hold no state.
 * DecodeBase64Line is meant to be called once per body line, in order, appending to the same
 * string.
 */
#include "mail/part_data.h"

#include "mail/base64.h"
#include "mail/encoded_words.h"
#include "mail/quoted_printable.h"
#include "mail/uuencode.h"
#include "platform/streams.h"
#include "platform/text.h"

namespace mail {

// The test is exact after upper-casing, so "end" and "End" match but "end " does not;
// DecodeBase64Line trims trailing blanks before it asks.
bool IsUUEndLine(std::string_view line) { return line == "`" || platform::UpperCaseAscii(line) == "END"; }

std::string_view TrimRightBlanks(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(0, e);
}

bool IsContinuationLine(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

bool IsHeaderField(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] > ' ' && line[i] < 127 && line[i] != ':') ++i;
  if (i == 0) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && line[i] == ':';
}

std::string PartType(const platform::TStringList& headers) {
  std::string bare = platform::LowerCaseAscii(FirstToken(GetHeaderValue(headers, "Content-Type")));
  const size_t slash = bare.find('/');
  // "text", "/plain" and "text/" all fall back to text/plain.
  if (slash == std::string::npos || slash == 0 || slash + 1 == bare.size()) return "text/plain";
  return bare;
}

std::string PartFileName(const platform::TStringList& headers) {
  std::string name = GetParamValue("filename", GetHeaderValue(headers, "Content-Disposition"));
  if (name.empty()) name = GetParamValue("name", GetHeaderValue(headers, "Content-Type"));
  return name.empty() ? name : DecodeHeaderWords(name);
}

TmsAttEncoding TransferEncodingOf(const platform::TStringList& headers, bool& uuencoded) {
  const std::string e = platform::LowerCaseAscii(GetHeaderValue(headers, "Content-Transfer-Encoding"));
  // A prefix test, so "x-uue" and "x-uuencode" both count. These return aeBase64 because the
  // decoded data is stored as Base64. Any other value, an absent header included, gives ae7Bit.
  uuencoded = e.rfind("x-uue", 0) == 0;
  if (e == "base64" || uuencoded) return aeBase64;
  if (e == "quoted-printable") return aeQuotedPrintable;
  return ae7Bit;
}

void DescribeAttachment(const platform::TStringList& headers, const std::string& default_name,
                        TmsAttEncoding encoding, TmsAttItem& item) {
  const std::string name = PartFileName(headers);
  item.SetFileName(name.empty() ? default_name : name);
  const bool declared = !GetHeaderValue(headers, "Content-Type").empty();
  // With a file name but no declared type, the item's content type is not set here.
  if (declared || name.empty()) item.SetContentType(PartType(headers));
  item.SetEncoding(encoding);
}

std::string JoinLines(const std::vector<std::string>& lines, bool drop_last_break) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  // Every line got exactly one CR LF, so this removes only the last one. An empty list gives "".
  if (drop_last_break && !lines.empty()) text.resize(text.size() - 2);
  return text;
}

std::string DecodeQPLines(const std::vector<std::string>& lines, bool drop_last_break) {
  platform::TStringList list;
  for (const auto& l : lines) list.Add(l);
  platform::TMemoryStream out;
  TQuotedPrintable(out, list).Decode();
  std::string text = out.DataString();
  // A final soft-broken line ends without CR LF, so the break is removed only when one is present.
  if (drop_last_break && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
}

void DecodeBase64Line(std::string& data, std::string_view line, bool uuencoded) {
  // Trimming comes first, so lines of blanks alone are skipped in both encodings.
  const std::string_view text = TrimRightBlanks(line);
  if (text.empty()) return;
  if (!uuencoded) {
    Base64DecodeAppend(data, text);
  } else if (!IsUUBeginLine(text) && !IsUUEndLine(text)) {
    data += UUDecodeLine(text);
  }
}

}  // namespace mail
