#include "mail/encoder.h"

#include <unistd.h>

#include <ctime>
#include <random>

#include "mail/base64.h"
#include "mail/encoded_words.h"
#include "mail/errors.h"
#include "mail/headers.h"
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
  return "; " + std::string(name) + "*=utf-8''" + PercentEncode(value, [](unsigned char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_';
         });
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

// Data that goes out as it is, in lines that read back to exactly its
// bytes: 7-bit bytes without NUL, CR and LF only as the pair that ends a line,
// no line over 998 octets (what SMTP carries untouched). A part standing
// alone must also end with a line break, since the message text does; inside
// a multipart the break before the next boundary line belongs to the
// boundary, so the data may end anyhow.
bool GoesAsLines(std::string_view data, bool alone) {
  size_t line = 0;
  const size_t n = data.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == '\r') {
      if (i + 1 >= n || data[i + 1] != '\n') return false;
      ++i;
      line = 0;
    } else if (c == 0 || c == '\n' || c >= 128 || ++line > 998) {
      return false;
    }
  }
  return !alone || n == 0 || data.ends_with("\r\n");
}

// Quoted-printable takes only CR LF for a line break: a CR or LF on its own
// would come back as a line break of the reader's choosing.
bool HasLoneLineBreak(std::string_view data) {
  for (size_t i = data.find('\n'); i != std::string_view::npos; i = data.find('\n', i + 1))
    if (i == 0 || data[i - 1] != '\r') return true;
  for (size_t i = data.find('\r'); i != std::string_view::npos; i = data.find('\r', i + 1))
    if (i + 1 >= data.size() || data[i + 1] != '\n') return true;
  return false;
}

// Text parts say which characters their bytes are: text/html always (a
// reader would guess otherwise), other text when it has 8-bit bytes. Texts
// here are UTF-8; bytes that are no UTF-8 are taken for Latin-1, as in the
// body. A charset the type names already stays.
std::string WithCharset(const std::string& type, std::string_view data) {
  std::string bare = platform::LowerCaseAscii(FirstToken(type));
  if (bare.rfind("text/", 0) != 0 || !GetParamValue("charset", type).empty()) return type;
  if (bare != "text/html" && !HasEightBitBytes(data)) return type;
  return type + "; charset=\"" + (IsValidUtf8(data) ? "utf-8" : "iso-8859-1") + "\"";
}

// Bytes split at each CR LF: as many lines as breaks, plus one.
std::vector<std::string_view> SplitAtCrLf(std::string_view data) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t end; (end = data.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.push_back(data.substr(start, end - start));
  lines.push_back(data.substr(start));
  return lines;
}

std::string_view DataOf(const TmsAttItem& item) {
  const platform::TMemoryStream& data = item.Data();
  if (data.Size() == 0) return {};
  return std::string_view(data.Memory(), static_cast<size_t>(data.Size()));
}

// A reader decodes "=?" in a subject or display name as the start of an
// encoded word, so such text goes out encoded, as 8-bit text does.
bool NeedsEncodedWords(std::string_view text) {
  return HasEightBitBytes(text) || text.find("=?") != std::string_view::npos;
}

// A header value built of tokens with a blank between each two, folded
// before a token that would take its line past 76 characters (a token longer
// than a line gets one to itself).
class TFoldedValue {
 public:
  // used: what stands before the value on the header's first line.
  explicit TFoldedValue(size_t used) : length_(used) {}

  void Add(std::string_view token) {
    if (has_token_ && length_ + 1 + token.size() > kLineLimit) {
      text_ += "\r\n ";
      length_ = 1;
    } else if (has_token_) {
      text_ += ' ';
      ++length_;
    }
    text_ += token;
    length_ += token.size();
    has_token_ = true;
  }

  // The text as encoded words, the first filling what is left of the line.
  void AddEncoded(std::string_view text) {
    size_t taken = length_ + (has_token_ ? 1 : 0);
    size_t room = taken < kLineLimit ? kLineLimit - taken : 0;
    auto words = EncodeHeaderWords(text, room);
    // Begin on the next line when that spares a split (a split between two
    // encoded words is where some readers show a stray blank) or when the
    // room left would hold next to nothing.
    if (has_token_ && (words.size() > 1 || room < kUsefulRoom)) {
      auto fresh = EncodeHeaderWords(text, 75);
      if (fresh.size() < words.size() || room < kUsefulRoom) words = std::move(fresh);
    }
    for (const auto& w : words) Add(w);
  }

  const std::string& Text() const { return text_; }

 private:
  static constexpr size_t kLineLimit = 76;
  static constexpr size_t kUsefulRoom = 20;  // below this a word holds next to nothing
  std::string text_;
  size_t length_;
  bool has_token_ = false;
};

// A word of a display name that can stand as it is: letters, digits and the
// atom characters other than "=" and "?", which could open an encoded word.
bool IsPlainAtom(std::string_view word) {
  if (word.empty()) return false;
  for (unsigned char c : word) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("!#$%&'*+-/^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// A display name in encoded words. Its plain words stand between them as
// they are: some readers (Python's among them) keep the blank between two
// encoded words of a name, where RFC 2047 drops it, and a plain word between
// them leaves no such blank. The other words go as encoded words, each run
// of them joined into one with its spaces.
void AddEncodedPhrase(TFoldedValue& value, std::string_view name) {
  std::string run;
  bool in_run = false;
  size_t start = 0;
  for (;;) {
    size_t space = name.find(' ', start);
    std::string_view word =
        name.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
    if (IsPlainAtom(word)) {
      if (in_run) value.AddEncoded(run);
      run.clear();
      in_run = false;
      value.Add(word);
    } else {
      if (in_run) run += ' ';
      run += word;
      in_run = true;
    }
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (in_run) value.AddEncoded(run);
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
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  platform::ProcessMessages();
  std::random_device source;
  std::uniform_int_distribution<int> pick(0, 61);
  std::string b = "=_";
  for (int i = 0; i < 30; ++i) b += kChars[pick(source)];
  return b;
}

std::string TmsCustomEncoder::NewBoundary() { return MakeBoundary(); }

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

std::string TmsCustomEncoder::MailboxText(size_t used, std::string_view name, std::string_view address,
                                          bool quote_specials, std::string_view after) {
  std::string text = OneLine(name);
  std::string mailbox = "<" + OneLine(address) + ">" + std::string(after);
  if (NeedsEncodedWords(text)) {
    TFoldedValue value(used);
    AddEncodedPhrase(value, text);
    value.Add(mailbox);
    return value.Text();
  }
  if (!quote_specials || IsQuotedString(text) || text.find_first_of("()<>[]:;@\\,.\"") == std::string::npos)
    return text + " " + mailbox;
  // A quote or backslash of the name is escaped: left bare, it would end the
  // quoted name early and let the rest pass as addresses of their own.
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\" " + mailbox;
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
    const std::string prefix = "Subject:  ";
    std::string subject = OneLine(message_.Subject());
    if (NeedsEncodedWords(subject)) {
      TFoldedValue value(prefix.size());
      value.AddEncoded(subject);
      subject = value.Text();
    }
    WriteLine(prefix + subject);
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

void TmsCustomEncoder::EncodeHeaders() {
  output_->SetPosition(0);
  pending_.clear();
  try {
    WriteHeaders();
  } catch (...) {
    Flush();
    throw;
  }
  Flush();
  output_->SetSize(output_->Position());
}

void TmsCustomEncoder::WriteBody() {
  WriteHeaders();
  header_end_ = output_->Position() + static_cast<int64_t>(pending_.size());
  if (message_.Encoding() == meUU) {
    WriteUU();
  } else if (!message_.HtmlBody().empty()) {
    WriteWithHtml();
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

bool TmsCustomEncoder::BodyGoesAsItIs() const { return message_.CharSet() != csISO8859 && !long_lines_ && !eight_bit_; }

void TmsCustomEncoder::BodyList(platform::TStringList& lines, bool always_qp) {
  const auto& body = message_.Body();
  if (always_qp || !BodyGoesAsItIs()) {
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
  bool html = message_.ContentType() == "text/html";
  std::string line = html ? "Content-Type: text/html" : "Content-Type: text/rtf";
  std::string charset = TextCharset();
  // HTML without a charset is read in whatever set the reader guesses.
  if (charset.empty() && html) charset = "utf-8";
  if (!charset.empty()) line += "; charset=\"" + charset + "\"";
  WriteLine(line);
  WriteLine("Content-Transfer-Encoding: quoted-printable");
  WriteLine("");
  platform::TStringList lines;
  BodyList(lines, true);
  for (const auto& l : lines.Items()) WriteLine(l);
}

TmsCustomEncoder::PartForm TmsCustomEncoder::FormOf(const TmsAttItem& item, bool alone) const {
  PartForm form{PartType(item), item.Encoding()};
  std::string_view data = DataOf(item);
  if (platform::LowerCaseAscii(form.type).rfind("message/", 0) == 0) {
    // An attached message may travel in 7bit (or 8bit) only, and 8bit is
    // what relays rewrite: one that 7bit lines would change goes as a file
    // of bytes under its own name instead, so it arrives as it was.
    if (GoesAsLines(data, alone)) {
      form.encoding = ae7Bit;
    } else {
      form.type = "application/octet-stream";
      form.encoding = aeBase64;
    }
    return form;
  }
  if (form.encoding == ae7Bit && !GoesAsLines(data, alone)) form.encoding = aeBase64;
  if (form.encoding == aeQuotedPrintable && HasLoneLineBreak(data)) form.encoding = aeBase64;
  form.type = WithCharset(form.type, data);
  return form;
}

bool TmsCustomEncoder::ContentHolds(const std::string& b, const std::vector<PartForm>& forms) const {
  if (BodyGoesAsItIs()) {
    const auto& body = message_.Body();
    for (int i = 0; i < body.Count(); ++i)
      if (body[i].find(b) != std::string::npos) return true;
  }
  // Quoted-printable and Base64 never write "=_", with which boundaries
  // begin: only parts sent as they are can hold one.
  for (size_t i = 0; i < forms.size(); ++i)
    if (forms[i].encoding == ae7Bit &&
        DataOf(message_.Attachments()[static_cast<int>(i)]).find(b) != std::string_view::npos)
      return true;
  return false;
}

void TmsCustomEncoder::WriteSinglePart() {
  TmsAttItem& item = message_.Attachments()[0];  // none: the list's index error
  std::string part = FileNamePart(item.FileName());
  std::string lower = platform::LowerCaseAscii(part);
  bool only = message_.Attachments().Count() == 1;
  bool html = only && lower == "_htmbody.htm";
  bool rtf = only && lower == "_rtfbody.rtf";
  PartForm form = FormOf(item, true);
  if (html)
    WriteLine("Content-Type: " + WithCharset("text/html", DataOf(item)));
  else if (rtf)
    WriteLine("Content-Type: " + WithCharset("text/rtf", DataOf(item)));
  else
    WriteLine("Content-Type: " + form.type + Param("name", part));
  WriteLine(std::string("Content-Transfer-Encoding: ") + AttEncodingName(form.encoding));
  if (!html && !rtf) WriteLine("Content-Disposition: attachment" + Param("filename", part));
  WriteLine("");
  WriteAttachmentData(item, form, true);
}

void TmsCustomEncoder::WriteMultipart(bool alternative) {
  TmsAttList& atts = message_.Attachments();
  const auto& body = message_.Body();
  std::vector<PartForm> forms;
  for (int i = 0; i < atts.Count(); ++i) forms.push_back(FormOf(atts[i], false));
  std::string boundary;
  do boundary = NewBoundary();
  while (ContentHolds(boundary, forms));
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
    // Neither boundary may begin the other: a reader matching the outer one
    // as a prefix would end the inner section early.
    do boundary = NewBoundary();
    while (ContentHolds(boundary, forms) || boundary.find(outer) != std::string::npos ||
           outer.find(boundary) != std::string::npos);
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

  if (atts.Count() == 0) WriteLine("--" + boundary + "--");
  for (int i = 0; i < atts.Count(); ++i) {
    TmsAttItem& item = atts[i];
    const PartForm& form = forms[static_cast<size_t>(i)];
    if (i > 0) {
      WriteLine("--" + boundary);
      html_body = rtf_body = false;
    }
    WriteAttachmentPart(item, form, alternative || in_alternative || html_body || rtf_body);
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

void TmsCustomEncoder::WriteAttachmentPart(TmsAttItem& item, const PartForm& form, bool bare) {
  std::string part = FileNamePart(item.FileName());
  WriteLine("Content-Type: " + form.type + (bare ? "" : Param("name", part)));
  WriteLine(std::string("Content-Transfer-Encoding: ") + AttEncodingName(form.encoding));
  if (!bare) WriteLine("Content-Disposition: attachment" + Param("filename", part));
  WriteLine("");
  // Text data is written to its last byte: the line break before the next
  // boundary line belongs to the boundary, so the part reads back exactly.
  // Base64 lines are followed by an empty line, which decoding ignores.
  WriteAttachmentData(item, form, false);
  if (form.encoding == aeBase64) WriteLine("");
}

// The body offered in both forms: the plain text first, which readers
// without HTML show, then the HTML, always in quoted-printable, which keeps
// its lines within 76 characters however long the document's are (SMTP
// carries at most 998 octets a line). With attachments the pair is the first
// part of a multipart/mixed.
void TmsCustomEncoder::WriteWithHtml() {
  TmsAttList& atts = message_.Attachments();
  std::vector<PartForm> forms;
  for (int i = 0; i < atts.Count(); ++i) forms.push_back(FormOf(atts[i], false));
  std::string outer;
  if (atts.Count() > 0) {
    do outer = NewBoundary();
    while (ContentHolds(outer, forms));
  }
  std::string inner;
  do inner = NewBoundary();
  while (ContentHolds(inner, forms) || (!outer.empty() && (inner.find(outer) != std::string::npos ||
                                                             outer.find(inner) != std::string::npos)));

  WriteLine("Content-Type: " + message_.ContentType() + "; boundary=\"" + (outer.empty() ? inner : outer) + "\"");
  WriteLine("");
  WriteLine(MailText(kPreamble));
  WriteLine("");
  if (!outer.empty()) {
    WriteLine("--" + outer);
    WriteLine("Content-Type: multipart/alternative; boundary=\"" + inner + "\"");
    WriteLine("");
  }
  WriteLine("--" + inner);
  std::string charset = TextCharset();
  WriteLine("Content-Type: text/plain; charset=\"" + (charset.empty() ? std::string("utf-8") : charset) + "\"");
  WriteLine(BodyGoesAsItIs() ? "Content-Transfer-Encoding: 7bit" : "Content-Transfer-Encoding: quoted-printable");
  WriteLine("");
  platform::TStringList lines;
  BodyList(lines, false);
  for (const auto& l : lines.Items()) WriteLine(l);
  WriteLine("");
  WriteLine("--" + inner);
  const std::string& html = message_.HtmlBody();
  WriteLine(std::string("Content-Type: text/html; charset=\"") + (IsValidUtf8(html) ? "utf-8" : "iso-8859-1") + "\"");
  WriteLine("Content-Transfer-Encoding: quoted-printable");
  WriteLine("");
  lines.Clear();
  QPEncodeExact(html, lines);
  for (const auto& l : lines.Items()) WriteLine(l);
  WriteLine("--" + inner + "--");
  if (outer.empty()) return;
  WriteLine("");
  for (int i = 0; i < atts.Count(); ++i) {
    WriteLine("--" + outer);
    WriteAttachmentPart(atts[i], forms[static_cast<size_t>(i)], false);
  }
  WriteLine("--" + outer + "--");
}

void TmsCustomEncoder::WriteAttachmentData(TmsAttItem& item, const PartForm& form, bool alone) {
  platform::TMemoryStream& data = item.Data();
  switch (form.encoding) {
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
      QPEncodeExact(DataOf(item), lines);
      // Alone, the message's own last line break ends the data: an empty
      // last line (data ending in CR LF) is that break, and any other last
      // line takes a soft break so that none is added.
      if (alone) {
        int last = lines.Count() - 1;
        if (lines[last].empty())
          lines.Delete(last);
        else
          lines.Put(last, lines[last] + "=");
      }
      for (const auto& l : lines.Items()) WriteLine(l);
      break;
    }
    case ae7Bit:
    default: {
      auto lines = SplitAtCrLf(DataOf(item));
      if (alone) lines.pop_back();  // empty: such data ends with its line break
      for (auto l : lines) WriteLine(l);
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
    WriteLine(line + MailboxText(line.size(), a.Name(), a.Address(), true, i + 1 < list.Count() ? "," : ""));
  }
}

void TmsMessageEncoder::WriteHeaders() {
  const TmsMailAddress& sender = msg_.Sender();
  const std::string prefix = "From:     ";
  WriteLine(prefix + MailboxText(prefix.size(), sender.Name(), sender.Address(), true));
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
  const std::string prefix = "From:     ";
  WriteLine(prefix + MailboxText(prefix.size(), sender.Name(), sender.Address(), false));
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

int64_t TmsMessage::EncodeToStreamSplit(platform::TStream& stream) {
  TmsMessageEncoder encoder(*this);
  encoder.SetOutput(stream);
  encoder.Encode();
  return encoder.HeaderEnd();
}

void TmsMessage::EncodeHeadersToStream(platform::TStream& stream) {
  TmsMessageEncoder encoder(*this);
  encoder.SetOutput(stream);
  encoder.EncodeHeaders();
}

void TmsArticle::EncodeToStream(platform::TStream& stream) {
  TmsArticleEncoder encoder(*this);
  encoder.SetOutput(stream);
  encoder.Encode();
}

}  // namespace mail
