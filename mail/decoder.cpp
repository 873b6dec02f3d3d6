#include "mail/decoder.h"

#include "mail/base64.h"
#include "mail/encoded_words.h"
#include "mail/errors.h"
#include "mail/quoted_printable.h"
#include "mail/uuencode.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace mail {

namespace {

using platform::LowerCaseAscii;

std::string_view TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(0, e);
}

// "1.0", also with a comment after it ("1.0 (produced by ...)").
bool IsMimeVersion(const std::string& value) {
  if (value.rfind("1.0", 0) != 0) return false;
  std::string rest = platform::TrimBlanks(value.substr(3));
  return rest.empty() || rest[0] == '(';
}

TmsAttEncoding EncodingOf(const std::string& transfer_encoding, bool& uuencoded) {
  std::string e = LowerCaseAscii(transfer_encoding);
  uuencoded = e.rfind("x-uue", 0) == 0;
  if (e == "base64" || uuencoded) return aeBase64;
  if (e == "quoted-printable") return aeQuotedPrintable;
  return ae7Bit;
}

bool IsUUEndLine(std::string_view line) { return line == "`" || platform::UpperCaseAscii(line) == "END"; }

// Quoted-printable lines decoded; a part that ended at a boundary line gives
// up the line break before it.
std::string DecodeQP(const std::vector<std::string>& lines, bool drop_last_break) {
  platform::TStringList list;
  for (const auto& l : lines) list.Add(l);
  platform::TMemoryStream out;
  TQuotedPrintable(out, list).Decode();
  std::string text = out.DataString();
  if (drop_last_break && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
}

std::string JoinLines(const std::vector<std::string>& lines, bool drop_last_break) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  if (drop_last_break && !lines.empty()) text.resize(text.size() - 2);
  return text;
}

}  // namespace

TmsCustomDecoder::TmsCustomDecoder(platform::TStream& stream) : original_(stream) { source_.Attach(stream); }

size_t TmsCustomDecoder::RemainingBytes() {
  int64_t rest = original_.Size() - original_.Position();
  return rest > 0 ? static_cast<size_t>(rest) : 0;
}

bool TmsCustomDecoder::Next(std::string& line) {
  platform::ProcessMessages();
  source_.ReadLine(line);
  return !source_.EndReached();
}

void TmsCustomDecoder::ReadHeaderBlock(TmsHeaders& headers) {
  headers.Clear();
  std::string line;
  while (Next(line) && !line.empty()) headers.Add(line);
}

TmsCustomDecoder::LineKind TmsCustomDecoder::Kind(const std::string& line, const std::string& boundary) const {
  if (line.size() < boundary.size() || line.compare(0, boundary.size(), boundary) != 0) return LineKind::Data;
  std::string_view rest = TrimRight(std::string_view(line).substr(boundary.size()));
  if (rest.empty()) return LineKind::Boundary;
  if (rest == "--") return LineKind::Closing;
  return LineKind::Data;
}

void TmsCustomDecoder::Decode() {
  ReadHeaderBlock(top_headers_);
  ParseTopHeaders();
  try {
    if (IsMimeVersion(GetHeaderValue(top_headers_, "MIME-VERSION")))
      ReadMime();
    else
      ReadPlain();
  } catch (const EMessageParserError& e) {
    Recover(e.what());
  }
}

void TmsCustomDecoder::ReadMime() {
  std::string type = LowerCaseAscii(GetHeaderValue(top_headers_, "Content-type"));
  if (type.find("multipart/alternative") != std::string::npos) {
    alternative_mode_ = true;
    ReadMultipart();
  } else if (type.find("multipart") != std::string::npos) {
    ReadMultipart();
  } else if (!type.empty() && type.find("text/") == std::string::npos) {
    ReadSinglePart();
  } else if (!GetParamValue("name", type).empty()) {
    ReadSinglePart();
  } else {
    ReadText();
  }
}

void TmsCustomDecoder::ReadMultipart() {
  std::string param = GetParamValue("Boundary", GetHeaderValue(top_headers_, "Content-type"));
  if (param.empty()) throw EMessageParserError(kNoBoundary);
  boundary_ = "--" + param;
  std::string line;
  for (;;) {
    if (!Next(line)) throw EMessageParserError(kNoBoundary);
    if (Kind(line, boundary_) == LineKind::Boundary) break;
  }
  if (ReadFirstPart()) return;
  ReadRemainingParts(false);
}

bool TmsCustomDecoder::ReadFirstPart() {
  ReadHeaderBlock(part_headers_);
  std::string type = GetHeaderValue(part_headers_, "Content-Type");
  if (LowerCaseAscii(type).find("multipart/alternative") != std::string::npos) {
    std::string param = GetParamValue("boundary", type);
    if (param.empty()) throw EMessageParserError(kNoBoundary);
    in_alternative_ = true;
    outer_boundary_ = boundary_;
    boundary_ = "--" + param;
    std::string line;
    for (;;) {
      if (!Next(line)) throw EMessageParserError(kNoBoundary);
      if (Kind(line, boundary_) == LineKind::Boundary) break;
    }
    ReadHeaderBlock(part_headers_);
    type = GetHeaderValue(part_headers_, "Content-Type");
  }

  std::string transfer = LowerCaseAscii(GetHeaderValue(part_headers_, "Content-Transfer-Encoding"));
  if (transfer == "base64") {
    // Not text: the part is read as an attachment with these headers.
    part_headers_.Add("Content-Transfer-Encoding: Base64");
    ReadRemainingParts(true);
    return true;
  }

  TmsCustomMessage& m = *message_;
  m.Body().Clear();
  bool qp = transfer == "quoted-printable";
  if (qp) m.SetCharSet(csISO8859);
  std::vector<std::string> lines;
  std::string line;
  LineKind end = LineKind::Data;
  while (Next(line)) {
    end = Kind(line, boundary_);
    if (end != LineKind::Data) break;
    lines.push_back(std::move(line));
  }
  // The line break before a boundary line belongs to the boundary.
  bool at_boundary = end != LineKind::Data;
  LoadBodyText(qp ? DecodeQP(lines, at_boundary) : JoinLines(lines, at_boundary), type);
  if (m.Body().Empty()) m.Body().Add("");

  if (end == LineKind::Data) throw EMessageParserError(kNoBoundary);
  if (end == LineKind::Closing) {
    if (in_alternative_ && !EndNestedSection()) {
      ReadRemainingParts(false);
      return true;
    }
    // Only a text part: the message takes its type.
    m.SetContentType(FirstToken(type));
    while (Next(line)) {
    }
    return true;
  }
  return false;
}

bool TmsCustomDecoder::EndNestedSection() {
  in_alternative_ = false;
  boundary_ = outer_boundary_;
  std::string line;
  for (;;) {
    if (!Next(line)) throw EMessageParserError(kNoClosingBoundary);
    LineKind kind = Kind(line, boundary_);
    if (kind == LineKind::Boundary) return false;
    if (kind == LineKind::Closing) return true;
  }
}

std::unique_ptr<TmsAttItem> TmsCustomDecoder::NewPart(const TmsHeaders& headers, bool& uuencoded) {
  TmsCustomMessage& m = *message_;
  auto item = std::make_unique<TmsAttItem>();
  std::string type = platform::CutShortString(GetHeaderValue(headers, "Content-Type"));
  if (type.empty()) type = "text/plain";
  std::string bare = FirstToken(type);
  item->SetContentType(bare);
  std::string name = GetParamValue("name", type);
  if (!name.empty()) item->SetFileName(DecodeHeaderWords(name));
  TmsAttEncoding encoding = EncodingOf(GetHeaderValue(headers, "Content-Transfer-Encoding"), uuencoded);
  item->SetEncoding(encoding);
  if (item->FileName().empty()) {
    std::string file = GetParamValue("filename", GetHeaderValue(headers, "Content-Disposition"));
    if (!file.empty()) {
      item->SetFileName(DecodeHeaderWords(file));
      item->SetEncoding(encoding);
    }
  }
  if (item->FileName().empty()) {
    bool alt = in_alternative_ || alternative_mode_;
    item->SetFileName((alt ? "_alt." : "att.") + std::to_string(m.Attachments().Count()));
    item->SetEncoding(encoding);
    if (!bare.empty()) item->SetContentType(bare);
  }
  return item;
}

TmsCustomDecoder::LineKind TmsCustomDecoder::ReadPartData(TmsAttItem& item, bool uuencoded) {
  std::vector<std::string> lines;
  std::string data, line;
  // Base64 data is at most three quarters of what is left; reserving it
  // spares the copies of a growing buffer (pages never written cost nothing).
  if (item.Encoding() == aeBase64) data.reserve(RemainingBytes() / 4 * 3);
  LineKind end = LineKind::Data;
  while (Next(line)) {
    end = boundary_.empty() ? LineKind::Data : Kind(line, boundary_);
    if (end != LineKind::Data) break;
    switch (item.Encoding()) {
      case aeBase64: {
        std::string_view text = TrimRight(line);
        if (text.empty()) break;
        if (uuencoded) {
          if (IsUUBeginLine(text) || IsUUEndLine(text)) break;
          data += UUDecodeLine(text);
        } else {
          Base64DecodeAppend(data, text);
        }
        break;
      }
      default:
        lines.push_back(std::move(line));
    }
  }
  bool at_boundary = end != LineKind::Data;
  if (item.Encoding() == aeQuotedPrintable) data = DecodeQP(lines, at_boundary);
  if (item.Encoding() == ae7Bit) data = JoinLines(lines, at_boundary);
  item.Data().Assign(std::move(data));
  return end;
}

void TmsCustomDecoder::ReadRemainingParts(bool headers_pending) {
  TmsCustomMessage& m = *message_;
  for (;;) {
    platform::ProcessMessages();
    if (!headers_pending) ReadHeaderBlock(part_headers_);
    headers_pending = false;
    LineKind end;
    try {
      bool uuencoded = false;
      auto item = NewPart(part_headers_, uuencoded);
      end = ReadPartData(*item, uuencoded);
      m.Attachments().Add(std::move(item));
    } catch (const EMessageParserError&) {
      throw;
    } catch (const platform::Exception&) {
      throw EMessageParserError(kAttachmentDecodeError);
    }
    if (end == LineKind::Boundary) continue;
    // The closing line, or the end of the data.
    if (!in_alternative_) return;
    if (EndNestedSection()) return;
  }
}

void TmsCustomDecoder::LoadBodyText(const std::string& text, const std::string& content_type) {
  std::string converted;
  const std::string* body = &text;
  std::string charset = GetParamValue("charset", content_type);
  if (!charset.empty() && HasEightBitBytes(text) && ConvertToUtf8(text, charset, converted)) body = &converted;
  message_->Body().SetText(*body);
}

void TmsCustomDecoder::ReadText() {
  TmsCustomMessage& m = *message_;
  std::string type = GetHeaderValue(top_headers_, "Content-Type");
  std::string bare = LowerCaseAscii(FirstToken(type));
  if (bare == "text/html" || bare == "text/rtf") m.SetContentType(bare);
  m.Body().Clear();
  std::string transfer = LowerCaseAscii(GetHeaderValue(top_headers_, "Content-Transfer-Encoding"));
  if (transfer == "quoted-printable") m.SetCharSet(csISO8859);

  std::vector<std::string> lines;
  std::string line;
  if (transfer == "base64") {
    std::string data;
    try {
      while (Next(line)) {
        std::string_view text = TrimRight(line);
        if (!text.empty()) Base64DecodeAppend(data, text);
      }
    } catch (const platform::Exception&) {
      throw EMessageParserError(kAttachmentDecodeError);
    }
    LoadBodyText(data, type);
    return;
  }
  while (Next(line)) {
    if (IsUUBeginLine(line)) {
      // Uuencoded files inside the text: read it again as a plain message.
      source_.Rewind();
      m.Body().Clear();
      TmsHeaders skipped;
      ReadHeaderBlock(skipped);
      ReadPlain();
      return;
    }
    lines.push_back(std::move(line));
  }
  LoadBodyText(transfer == "quoted-printable" ? DecodeQP(lines, false) : JoinLines(lines, false), type);
}

void TmsCustomDecoder::ReadSinglePart() {
  TmsCustomMessage& m = *message_;
  std::string type = platform::CutShortString(GetHeaderValue(top_headers_, "Content-type"));
  if (type.empty()) throw EMessageParserError(kMissingContentType);
  try {
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName(DecodeHeaderWords(GetParamValue("name", type)));
    std::string bare = FirstToken(type);
    item->SetContentType(bare);
    bool uuencoded = false;
    TmsAttEncoding encoding = EncodingOf(GetHeaderValue(top_headers_, "Content-Transfer-Encoding"), uuencoded);
    item->SetEncoding(encoding);
    if (item->FileName().empty()) {
      std::string file = GetParamValue("filename", GetHeaderValue(top_headers_, "Content-Disposition"));
      item->SetFileName(file.empty() ? "att." + std::to_string(m.Attachments().Count()) : DecodeHeaderWords(file));
      item->SetEncoding(encoding);
      item->SetContentType(bare);
    }
    std::string line, data;
    std::vector<std::string> lines;
    if (encoding == aeBase64) data.reserve(RemainingBytes() / 4 * 3);
    while (Next(line)) {
      if (encoding == aeBase64) {
        std::string_view text = TrimRight(line);
        if (text == ".") break;
        if (text.empty()) continue;
        if (uuencoded) {
          if (IsUUBeginLine(text) || IsUUEndLine(text)) continue;
          data += UUDecodeLine(text);
        } else {
          Base64DecodeAppend(data, text);
        }
      } else {
        lines.push_back(std::move(line));
      }
    }
    if (encoding == aeQuotedPrintable) data = DecodeQP(lines, false);
    if (encoding == ae7Bit) data = JoinLines(lines, false);
    item->Data().Assign(std::move(data));
    m.Attachments().Add(std::move(item));
  } catch (const EMessageParserError&) {
    throw;
  } catch (const platform::Exception&) {
    throw EMessageParserError(kAttachmentDecodeError);
  }
}

void TmsCustomDecoder::ReadPlain() {
  std::string line;
  while (Next(line)) {
    if (IsUUBeginLine(line)) {
      message_->SetEncoding(meUU);
      ReadUUFiles(line);
      return;
    }
    message_->Body().Add(line);
  }
}

void TmsCustomDecoder::ReadUUFiles(std::string line) {
  TmsCustomMessage& m = *message_;
  for (;;) {
    try {
      auto item = std::make_unique<TmsAttItem>();
      std::string name = UUFileName(line);
      item->SetFileName(name.empty() ? "att." + std::to_string(m.Attachments().Count()) : name);
      std::string data;
      while (Next(line) && !IsUUEndLine(TrimRight(line))) {
        std::string_view text = TrimRight(line);
        if (!text.empty()) data += UUDecodeLine(text);
      }
      item->Data().Assign(std::move(data));
      m.Attachments().Add(std::move(item));
    } catch (const platform::Exception&) {
      throw EMessageParserError(kAttachmentDecodeError);
    }
    // Text after a file is skipped up to the next file.
    for (;;) {
      if (!Next(line)) return;
      if (IsUUBeginLine(line)) break;
    }
  }
}

void TmsCustomDecoder::Recover(const std::string& error) {
  TmsCustomMessage& m = *message_;
  m.Body().Add("The following error has been occured while processing the message:");
  m.Body().Add(error);
  m.Body().Add("The original message will be stored as an attachment");
  try {
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName("original.eml");
    item->SetEncoding(ae7Bit);
    item->SetContentType("message/rfc822");
    if (original_.Size() > 0) item->Data().CopyFrom(original_, 0);
    item->Data().SetPosition(0);
    m.Attachments().Add(std::move(item));
  } catch (...) {
    // The error text in Body is all that can be kept.
  }
}

void TmsMessage::DecodeFromStream(platform::TStream& stream) {
  TmsMessageDecoder decoder(stream, *this);
  decoder.Decode();
}

void TmsArticle::DecodeFromStream(platform::TStream& stream) {
  TmsArticleDecoder decoder(stream, *this);
  decoder.Decode();
}

}  // namespace mail
