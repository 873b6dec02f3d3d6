#include "mail/encoder.h"

#include <unistd.h>

#include <ctime>
#include <random>

#include "mail/base64.h"
#include "mail/encoded_words.h"
#include "mail/errors.h"
#include "mail/quoted_printable.h"
#include "mail/uuencode.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace mail {

namespace {

const char* const kReservedHeaders[] = {
    "From",    "To",           "CC",           "BCC",        "Return-Receipt-To",        "X-Priority",
    "Subject", "Mime-Version", "Content-Type", "X-Encoding", "Content-Transfer-Encoding"};

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string LowerPart(const TmsAttItem& item) { return platform::LowerCaseAscii(FileNamePart(item.FileName())); }

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    if (c < 0x80)
      n = 0;
    else if ((c >> 5) == 6)
      n = 1;
    else if ((c >> 4) == 14)
      n = 2;
    else if ((c >> 3) == 30)
      n = 3;
    else
      return false;
    for (size_t k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// A parameter as `; name="value"`, or in the RFC 2231 form when the value
// has bytes a quoted string cannot carry.
std::string Param(std::string_view name, std::string_view value) {
  bool plain = true;
  for (unsigned char c : value)
    if (c < 32 || c >= 127 || c == '"' || c == '\\') plain = false;
  if (plain) return "; " + std::string(name) + "=\"" + std::string(value) + "\"";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "; " + std::string(name) + "*=utf-8''";
  for (unsigned char c : value) {
    bool keep =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A name someone quoted already: one quoted string from end to end, its
// inner quotes and backslashes escaped.
bool IsQuotedString(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '\\') {
      if (++i + 1 >= text.size()) return false;  // the escape took the closing quote
    } else if (text[i] == '"') {
      return false;
    }
  }
  return true;
}

std::string PartType(const TmsAttItem& item) {
  std::string type = platform::TrimBlanks(item.ContentType());
  for (auto& c : type)
    if (c == '\r' || c == '\n') c = ' ';
  return type.empty() ? "application/octet-stream" : type;
}

// 7bit data goes out as text lines; data that lines would change (NUL bytes,
// a CR on its own, lines no mail server takes) goes as Base64 instead, except
// for messages, which MIME allows in 7bit or 8bit only.
TmsAttEncoding EffectiveEncoding(const TmsAttItem& item) {
  if (item.Encoding() != ae7Bit) return item.Encoding();
  if (platform::LowerCaseAscii(item.ContentType()).rfind("message/", 0) == 0) return ae7Bit;
  const char* p = item.Data().Memory();
  int64_t n = item.Data().Size();
  int64_t line = 0;
  for (int64_t i = 0; i < n; ++i) {
    char c = p[i];
    if (c == '\0') return aeBase64;
    if (c == '\r' && (i + 1 >= n || p[i + 1] != '\n')) return aeBase64;
    if (c == '\n') {
      line = 0;
    } else if (++line > 998) {
      return aeBase64;
    }
  }
  return ae7Bit;
}

std::string DateHeader() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "Date: %s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                sign, offset / 60, offset % 60);
  return buf;
}

std::string MessageIdHeader(const std::string& sender_address) {
  std::string domain;
  size_t at = sender_address.rfind('@');
  if (at != std::string::npos) domain = sender_address.substr(at + 1);
  std::string clean;
  for (char c : domain)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') clean += c;
  if (clean.empty()) {
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) == 0) clean = host;
  }
  if (clean.empty()) clean = "localhost";
  static std::mt19937_64 rng{std::random_device{}()};
  std::time_t now = std::time(nullptr);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%lld.%016llx", static_cast<long long>(now), static_cast<unsigned long long>(rng()));
  return "Message-ID: <" + std::string(buf) + "@" + clean + ">";
}

}  // namespace

TmsCustomEncoder::TmsCustomEncoder(TmsCustomMessage& message) : message_(message) {
  const auto& body = message.Body();
  for (int i = 0; i < body.Count(); ++i) {
    const std::string& line = body[i];
    // find_first_of with a set searches the set for every byte: two plain
    // searches cost a fraction of that on a long body.
    if (line.size() > 255 || line.find('\r') != std::string::npos || line.find('\n') != std::string::npos)
      long_lines_ = true;
    if (HasEightBitBytes(line)) eight_bit_ = true;
  }
}

std::string TmsCustomEncoder::MakeBoundary() {
  static std::mt19937 rng{std::random_device{}()};
  platform::ProcessMessages();
  std::uniform_int_distribution<int> digit(0, 8);
  std::string b;
  for (int i = 0; i < 8; ++i) b += static_cast<char>('0' + digit(rng));
  return b;
}

void TmsCustomEncoder::WriteLine(std::string_view text) {
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  pending_.append(text);
  pending_ += "\r\n";
  if (pending_.size() >= 65536) Flush();
}

void TmsCustomEncoder::Flush() {
  if (pending_.empty()) return;
  output_->WriteBuffer(pending_.data(), static_cast<int64_t>(pending_.size()));
  pending_.clear();
}

std::string TmsCustomEncoder::OneLine(std::string_view text) {
  std::string s(text);
  // A NUL would end the whole header line where it stands (WriteLine cuts
  // there), taking the address after a display name with it.
  for (auto& c : s)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return s;
}

std::string TmsCustomEncoder::PhraseText(std::string_view name, bool quote_specials) {
  std::string text = OneLine(name);
  if (HasEightBitBytes(text)) {
    std::string out;
    for (const auto& w : EncodeHeaderWords(text)) {
      if (!out.empty()) out += "\r\n ";
      out += w;
    }
    return out;
  }
  if (!quote_specials || IsQuotedString(text)) return text;
  if (text.find_first_of("()<>[]:;@\\,.\"") == std::string::npos) return text;
  // A quote or backslash of the name is escaped: left bare, it would end the
  // quoted name early and let the rest pass as addresses of their own.
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

void TmsCustomEncoder::WriteUserHeaders() {
  TmsHeaders& headers = message_.Headers();
  for (const char* name : kReservedHeaders) {
    for (;;) {
      int before = headers.Count();
      DeleteHeader(headers, name);
      if (headers.Count() == before) break;
    }
  }
  for (int i = 0; i < headers.Count(); ++i) WriteLine(headers[i]);
}

void TmsCustomEncoder::WriteDateAndMessageId() {
  const TmsHeaders& headers = message_.Headers();
  bool has_date = false, has_id = false;
  for (int i = 0; i < headers.Count(); ++i) {
    std::string upper = platform::UpperCaseAscii(headers[i].substr(0, 11));
    if (StartsWith(upper, "DATE:")) has_date = true;
    if (StartsWith(upper, "MESSAGE-ID:")) has_id = true;
  }
  if (!has_date) WriteLine(DateHeader());
  if (!has_id) WriteLine(MessageIdHeader(message_.Sender().Address()));
}

void TmsCustomEncoder::WriteSubjectAndVersion() {
  if (!message_.Subject().empty()) {
    std::string subject = OneLine(message_.Subject());
    if (HasEightBitBytes(subject)) {
      std::string folded;
      for (const auto& w : EncodeHeaderWords(subject)) {
        if (!folded.empty()) folded += "\r\n ";
        folded += w;
      }
      subject = folded;
    }
    WriteLine("Subject:  " + subject);
  }
  if (message_.Encoding() == meMIME) WriteLine("Mime-Version: 1.0");
}

void TmsCustomEncoder::Encode() {
  output_->SetPosition(0);
  pending_.clear();
  try {
    WriteBody();
  } catch (...) {
    Flush();  // what was written before the failure stays in the stream
    throw;
  }
  Flush();
  output_->SetSize(output_->Position());
}

void TmsCustomEncoder::WriteBody() {
  WriteHeaders();
  if (message_.Encoding() == meUU) {
    WriteUU();
  } else {
    std::string type = message_.ContentType();
    if (type == "multipart/mixed")
      WriteMultipart(false);
    else if (type == "text/plain")
      message_.Attachments().Count() == 0 ? WritePlain() : WriteSinglePart();
    else if (type == "text/html" || type == "text/rtf")
      // With an attachment the text is that attachment ("_htmbody.htm").
      message_.Attachments().Count() == 0 ? WriteFormatted() : WriteSinglePart();
    else if (type == "multipart/alternative")
      WriteMultipart(true);
    else
      WriteSinglePart();
  }
}

std::string TmsCustomEncoder::TextCharset() const {
  // Texts here are UTF-8; bytes that are not are taken for Latin-1.
  if (eight_bit_) {
    const auto& body = message_.Body();
    for (int i = 0; i < body.Count(); ++i)
      if (!IsValidUtf8(body[i])) return "iso-8859-1";
    return "utf-8";
  }
  return message_.CharSet() == csISO8859 ? "iso-8859-1" : "";
}

void TmsCustomEncoder::BodyList(platform::TStringList& lines, bool always_qp) {
  const auto& body = message_.Body();
  if (always_qp || message_.CharSet() == csISO8859 || long_lines_ || eight_bit_) {
    platform::TMemoryStream text;
    body.SaveToStream(text);
    TQuotedPrintable(text, lines).Encode();
  } else {
    lines.AddStrings(body);
  }
}

void TmsCustomEncoder::WriteTextPartHeaders() {
  if (eight_bit_) {
    WriteLine("Content-Type: text/plain; charset=\"" + TextCharset() + "\"");
    WriteLine("Content-Transfer-Encoding: quoted-printable");
  } else if (message_.CharSet() == csUSASCII) {
    WriteLine("Content-Type: text/plain; charset=\"us-ascii\"");
    WriteLine(long_lines_ ? "Content-Transfer-Encoding: quoted-printable" : "Content-Transfer-Encoding: 7bit");
  } else {
    WriteLine("Content-Type: text/plain; charset=\"iso-8859-1\"");
    WriteLine("Content-Transfer-Encoding: quoted-printable");
  }
}

void TmsCustomEncoder::WritePlain() {
  WriteTextPartHeaders();
  WriteLine("");
  platform::TStringList lines;
  BodyList(lines, false);
  for (const auto& l : lines.Items()) WriteLine(l);
}

void TmsCustomEncoder::WriteFormatted() {
  std::string line = message_.ContentType() == "text/html" ? "Content-Type: text/html" : "Content-Type: text/rtf";
  std::string charset = TextCharset();
  if (!charset.empty()) line += "; charset=\"" + charset + "\"";
  WriteLine(line);
  WriteLine("Content-Transfer-Encoding: quoted-printable");
  WriteLine("");
  platform::TStringList lines;
  BodyList(lines, true);
  for (const auto& l : lines.Items()) WriteLine(l);
}

void TmsCustomEncoder::WriteSinglePart() {
  TmsAttItem& item = message_.Attachments()[0];  // none: the list's index error
  std::string part = FileNamePart(item.FileName());
  std::string lower = platform::LowerCaseAscii(part);
  bool only = message_.Attachments().Count() == 1;
  bool html = only && lower == "_htmbody.htm";
  bool rtf = only && lower == "_rtfbody.rtf";
  if (html)
    WriteLine("Content-Type: text/html");
  else if (rtf)
    WriteLine("Content-Type: text/rtf");
  else
    WriteLine("Content-Type: " + PartType(item) + Param("name", part));
  WriteLine(std::string("Content-Transfer-Encoding: ") + AttEncodingName(EffectiveEncoding(item)));
  if (!html && !rtf) WriteLine("Content-Disposition: attachment" + Param("filename", part));
  WriteLine("");
  WriteAttachmentData(item);
}

void TmsCustomEncoder::WriteMultipart(bool alternative) {
  TmsAttList& atts = message_.Attachments();
  const auto& body = message_.Body();
  std::string boundary = MakeBoundary();
  std::string outer;
  WriteLine("Content-Type: " + message_.ContentType() + "; boundary=\"" + boundary + "\"");
  WriteLine("");
  WriteLine(MailText(kPreamble));
  WriteLine("");
  WriteLine("--" + boundary);

  bool in_alternative = atts.Count() > 0 && StartsWith(LowerPart(atts[0]), "_alt.");
  bool html_body = body.Empty() && atts.Count() > 0 && LowerPart(atts[0]) == "_htmbody.htm";
  bool rtf_body = body.Empty() && atts.Count() > 0 && LowerPart(atts[0]) == "_rtfbody.rtf";
  if (!alternative && in_alternative) {
    outer = boundary;
    do boundary = MakeBoundary();
    while (boundary == outer);
    WriteLine("Content-Type:  multipart/alternative; boundary=\"" + boundary + "\"");
    WriteLine("Content-Transfer-Encoding: 7bit");
    WriteLine("");
    WriteLine("--" + boundary);
  }

  if (!body.Empty()) {
    WriteTextPartHeaders();
    WriteLine("");
    platform::TStringList lines;
    BodyList(lines, false);
    for (const auto& l : lines.Items()) WriteLine(l);
    WriteLine("");
    WriteLine("--" + boundary);
  }

  // Each part's data is followed by one empty line, whose line break belongs
  // to the next boundary line: the part's content ends exactly with its data.
  if (atts.Count() == 0) WriteLine("--" + boundary + "--");
  for (int i = 0; i < atts.Count(); ++i) {
    TmsAttItem& item = atts[i];
    std::string part = FileNamePart(item.FileName());
    if (i > 0) {
      WriteLine("--" + boundary);
      html_body = rtf_body = false;
    }
    bool bare = alternative || in_alternative || html_body || rtf_body;
    WriteLine("Content-Type: " + PartType(item) + (bare ? "" : Param("name", part)));
    WriteLine(std::string("Content-Transfer-Encoding: ") + AttEncodingName(EffectiveEncoding(item)));
    if (!bare) WriteLine("Content-Disposition: attachment" + Param("filename", part));
    WriteLine("");
    WriteAttachmentData(item);
    WriteLine("");
    if (i + 1 == atts.Count()) {
      WriteLine("--" + boundary + "--");
    } else if (in_alternative && !StartsWith(LowerPart(atts[i + 1]), "_alt.")) {
      WriteLine("--" + boundary + "--");
      WriteLine("");
      in_alternative = false;
      boundary = outer;
    }
  }
  if (in_alternative && !alternative && !outer.empty()) WriteLine("--" + outer + "--");
}

void TmsCustomEncoder::WriteAttachmentData(TmsAttItem& item) {
  platform::TMemoryStream& data = item.Data();
  switch (EffectiveEncoding(item)) {
    case aeBase64: {
      data.SetPosition(0);
      char chunk[57];
      for (;;) {
        int64_t n = data.Read(chunk, sizeof chunk);
        WriteLine(Base64EncodeStr(std::string_view(chunk, static_cast<size_t>(n))));
        if (n < static_cast<int64_t>(sizeof chunk)) break;
      }
      break;
    }
    case aeQuotedPrintable: {
      platform::TStringList lines;
      TQuotedPrintable(data, lines).Encode();
      for (const auto& l : lines.Items()) WriteLine(l);
      break;
    }
    case ae7Bit:
    default: {
      data.SetPosition(0);
      platform::TStringList lines;
      lines.LoadFromStream(data);
      for (const auto& l : lines.Items()) WriteLine(l);
      break;
    }
  }
}

void TmsCustomEncoder::WriteUU() {
  WriteLine("");
  const auto& body = message_.Body();
  for (int i = 0; i < body.Count(); ++i) WriteLine(body[i]);
  TmsAttList& atts = message_.Attachments();
  for (int i = 0; i < atts.Count(); ++i) {
    TmsAttItem& item = atts[i];
    WriteLine("");
    WriteLine("begin 600 " + OneLine(FileNamePart(item.FileName())));
    platform::TMemoryStream& data = item.Data();
    data.SetPosition(0);
    char chunk[45];
    for (;;) {
      int64_t n = data.Read(chunk, sizeof chunk);
      WriteLine(UUEncodeLine(std::string_view(chunk, static_cast<size_t>(n))));
      if (n < static_cast<int64_t>(sizeof chunk)) break;
    }
    WriteLine("`");
    WriteLine("end");
  }
}

void TmsMessageEncoder::WriteAddressList(const TmsAddressList& list, std::string name) {
  if (list.Count() == 0) return;
  if (name.empty() || name.back() != ':') name += ':';
  if (name.size() < 10) name.resize(10, ' ');
  for (int i = 0; i < list.Count(); ++i) {
    const TmsMailAddress& a = list[i];
    std::string line = i == 0 ? name : std::string(10, ' ');
    line += PhraseText(a.Name(), true) + " <" + OneLine(a.Address()) + ">";
    if (i + 1 < list.Count()) line += ',';
    WriteLine(line);
  }
}

void TmsMessageEncoder::WriteHeaders() {
  const TmsMailAddress& sender = msg_.Sender();
  WriteLine("From:     " + PhraseText(sender.Name(), true) + " <" + OneLine(sender.Address()) + ">");
  WriteDateAndMessageId();
  WriteAddressList(msg_.Recipients(), "To");
  WriteAddressList(msg_.CC(), "CC");
  if (msg_.ReturnReceipt()) WriteLine("Return-Receipt-To: <" + OneLine(sender.Address()) + ">");
  if (msg_.Priority() == ptHigh) WriteLine("X-Priority: 1");
  if (msg_.Priority() == ptLow) WriteLine("X-Priority: 5");
  WriteUserHeaders();
  WriteSubjectAndVersion();
}

void TmsArticleEncoder::WriteHeaders() {
  const TmsMailAddress& sender = article_.Sender();
  WriteLine("From:     " + PhraseText(sender.Name(), false) + " <" + OneLine(sender.Address()) + ">");
  WriteDateAndMessageId();
  WriteLine("Newsgroups: " + OneLine(article_.NewsGroups()));
  WriteUserHeaders();
  WriteSubjectAndVersion();
}

void TmsMessage::EncodeToStream(platform::TStream& stream) {
  TmsMessageEncoder encoder(*this);
  encoder.SetOutput(stream);
  encoder.Encode();
}

void TmsArticle::EncodeToStream(platform::TStream& stream) {
  TmsArticleEncoder encoder(*this);
  encoder.SetOutput(stream);
  encoder.Encode();
}

}  // namespace mail
