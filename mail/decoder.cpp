/*
 * Parses a message stream into a message object. Decode reads the top header block, then uses
 * MIME-Version and Content-Type to choose plain text with uuencoded files, one non-text part, a
 * text body, or a multipart whose first text part becomes the body and whose other parts become
 * attachments. Every line passes through Next, which first hands back the one line ReadHeaderBlock
 * pushed back and pumps messages otherwise. boundary_, outer_boundary_ and in_alternative_ track
 * the current delimiter while one multipart/alternative first part is read inline; other nested
 * multiparts are read as a tree. A parser error in the body readers ends in Recover.
 */
#include "mail/decoder.h"

#include "mail/base64.h"
#include "mail/encoded_words.h"
#include "mail/errors.h"
#include "mail/mime_tree.h"
#include "mail/part_data.h"
#include "mail/quoted_printable.h"
#include "mail/uuencode.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace mail {

namespace {

using platform::LowerCaseAscii;

// "1.0", also with a comment after it ("1.0 (produced by ...)").
bool IsMimeVersion(const std::string& value) {
  // rfind at 0 is a prefix test. After "1.0" only blanks or a comment may follow, so "1.01" is not
  // accepted.
  if (value.rfind("1.0", 0) != 0) return false;
  std::string rest = platform::TrimBlanks(value.substr(3));
  return rest.empty() || rest[0] == '(';
}

// A multipart inside a multipart, read as a tree.
bool IsNestedMultipart(const TmsHeaders& headers) {
  // The type and a boundary parameter are both needed; a multipart without a boundary is read as
  // flat part data.
  return PartType(headers).rfind("multipart/", 0) == 0 &&
         !GetParamValue("boundary", GetHeaderValue(headers, "Content-Type")).empty();
}

// A part the sender attached as a file, not meant to be read as the text.
bool IsAttachedFile(const TmsHeaders& headers) {
  // The first token of the disposition must be "attachment" and there must be a file name; an
  // unnamed "attachment" part still counts as text.
  const std::string disposition = GetHeaderValue(headers, "Content-Disposition");
  return platform::LowerCaseAscii(FirstToken(disposition)) == "attachment" && !PartFileName(headers).empty();
}

}  // namespace

// original_ serves size and position for RemainingBytes, and Recover copies the whole stream from
// it. source_ is the line reader over the same stream.
TmsCustomDecoder::TmsCustomDecoder(platform::TStream& stream) : original_(stream) { source_.Attach(stream); }

size_t TmsCustomDecoder::RemainingBytes() {
  // A position past the size would make this negative, so the result is clamped to 0.
  int64_t rest = original_.Size() - original_.Position();
  return rest > 0 ? static_cast<size_t>(rest) : 0;
}

bool TmsCustomDecoder::Next(std::string& line) {
  // The pushed-back line is returned without pumping or reading, so the first body line found by
  // ReadHeaderBlock is not lost.
  if (has_pending_) {
    line = std::move(pending_);
    has_pending_ = false;
    return true;
  }
  platform::ProcessMessages();
  source_.ReadLine(line);
  return !source_.EndReached();
}

void TmsCustomDecoder::ReadHeaderBlock(TmsHeaders& headers, bool top) {
  headers.Clear();
  std::string line;
  // An empty line ends the block and is consumed; the end of the data also ends it.
  while (Next(line) && !line.empty()) {
    // A mailbox file's "From " separator stays with the top block.
    const bool separator = top && headers.Empty() && line.rfind("From ", 0) == 0;
    // A continuation line counts only after a first field, so an indented first line begins the
    // body.
    if (IsHeaderField(line) || (IsContinuationLine(line) && !headers.Empty()) || separator) {
      headers.Add(line);
      continue;
    }
    // Text that is no header field begins the body, as readers take it.
    pending_ = std::move(line);
    has_pending_ = true;
    return;
  }
}

TmsCustomDecoder::LineKind TmsCustomDecoder::Kind(const std::string& line, const std::string& boundary) const {
  // Boundary lines match by prefix, and trailing blanks are ignored. With boundary_ "--b", "--b  "
  // is Boundary, "--b--" is Closing, and "--bx" is Data.
  if (line.size() < boundary.size() || line.compare(0, boundary.size(), boundary) != 0) return LineKind::Data;
  std::string_view rest = TrimRightBlanks(std::string_view(line).substr(boundary.size()));
  if (rest.empty()) return LineKind::Boundary;
  if (rest == "--") return LineKind::Closing;
  return LineKind::Data;
}

void TmsCustomDecoder::Decode() {
  // ParseTopHeaders runs outside the try block, so only errors raised by the body readers reach
  // Recover.
  ReadHeaderBlock(top_headers_, true);
  ParseTopHeaders();
  try {
    // Without MIME-Version 1.0, the whole body is read as plain text that may hold uuencoded
    // files.
    if (IsMimeVersion(GetHeaderValue(top_headers_, "MIME-VERSION")))
      ReadMime();
    else
      ReadPlain();
  } catch (const EMessageParserError& e) {
    Recover(e.what());
  }
}

void TmsCustomDecoder::ReadMime() {
  const std::string type = GetHeaderValue(top_headers_, "Content-type");
  const std::string bare = PartType(top_headers_);
  if (bare == "multipart/alternative") {
    // alternative_mode_ makes every attachment of this message take an "_alt." name instead of
    // "att.".
    alternative_mode_ = true;
    ReadMultipart();
  } else if (bare.rfind("multipart/", 0) == 0) {
    ReadMultipart();
  } else if (bare.rfind("text/", 0) != 0) {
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
  // A delimiter line is the parameter with "--" in front. The preamble up to the first delimiter
  // is skipped, and running out of data before one is an error.
  boundary_ = "--" + param;
  std::string line;
  for (;;) {
    if (!Next(line)) throw EMessageParserError(kNoBoundary);
    if (Kind(line, boundary_) == LineKind::Boundary) break;
  }
  // True means ReadFirstPart has already read to the end of the message.
  if (ReadFirstPart()) return;
  ReadRemainingParts(false);
}

bool TmsCustomDecoder::ReadFirstPart() {
  ReadHeaderBlock(part_headers_);
  std::string type = GetHeaderValue(part_headers_, "Content-Type");
  // A first part that is itself multipart/alternative is entered inline: the outer boundary is
  // saved, the inner one becomes current, and the headers of its first part replace part_headers_.
  if (PartType(part_headers_) == "multipart/alternative") {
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

  TmsCustomMessage& m = *message_;
  if (IsNestedMultipart(part_headers_)) {
    m.Body().Clear();
    return EndFirstPart(ReadNestedPart(true), "");
  }
  std::string transfer = LowerCaseAscii(GetHeaderValue(part_headers_, "Content-Transfer-Encoding"));
  // A base64 text part is treated like a non-text part or an attached file. part_headers_ is
  // already filled, so ReadRemainingParts is told its headers are pending.
  if (transfer == "base64" || PartType(part_headers_).rfind("text/", 0) != 0 || IsAttachedFile(part_headers_)) {
    // Not text to read: the part is read as an attachment with these headers.
    ReadRemainingParts(true);
    return true;
  }

  m.Body().Clear();
  bool qp = transfer == "quoted-printable";
  // The charset is set for a quoted-printable body before LoadBodyText converts by the part's own
  // charset parameter.
  if (qp) m.SetCharSet(csISO8859);
  std::vector<std::string> lines;
  const LineKind end = ReadToBoundary(lines);
  // The line break before a boundary line belongs to the boundary.
  bool at_boundary = end != LineKind::Data;
  LoadBodyText(qp ? DecodeQPLines(lines, at_boundary) : JoinLines(lines, at_boundary), type);
  // An empty body still gets one empty line.
  if (m.Body().Empty()) m.Body().Add("");
  return EndFirstPart(end, FirstToken(type));
}

bool TmsCustomDecoder::EndFirstPart(LineKind end, const std::string& text_type) {
  // Data means the data ended with no delimiter, which is an error. Boundary means more parts
  // follow, and false lets ReadMultipart read them.
  if (end == LineKind::Data) throw EMessageParserError(kNoBoundary);
  if (end == LineKind::Boundary) return false;
  // If EndNestedSection finds another outer delimiter and answers false, the parts after the
  // alternative section are read as attachments.
  if (in_alternative_ && !EndNestedSection()) {
    ReadRemainingParts(false);
    return true;
  }
  // Only a text part: the message takes its type.
  if (!text_type.empty()) message_->SetContentType(text_type);
  std::string line;
  // The epilogue is drained so that nothing after the closing line is read as content.
  while (Next(line)) {
  }
  return true;
}

// The delimiter line that stops reading is consumed and not stored. Data is returned only when the
// data ran out first.
TmsCustomDecoder::LineKind TmsCustomDecoder::ReadToBoundary(std::vector<std::string>& lines) {
  std::string line;
  while (Next(line)) {
    const LineKind kind = Kind(line, boundary_);
    if (kind != LineKind::Data) return kind;
    lines.push_back(std::move(line));
  }
  return LineKind::Data;
}

TmsCustomDecoder::LineKind TmsCustomDecoder::ReadNestedPart(bool body_wanted) {
  std::vector<std::string> lines;
  const LineKind end = ReadToBoundary(lines);
  // The third argument tells the tree reader whether a delimiter, rather than the end of the data,
  // ended the part.
  const MimeEntity tree = ReadMimeBody(part_headers_, lines, end != LineKind::Data);
  TmsCustomMessage& m = *message_;
  // When the body is not wanted, body_taken starts true, so every leaf becomes an attachment.
  bool body_taken = !body_wanted;
  ForEachLeaf(tree, [&](const MimeEntity& leaf, const std::vector<std::string>& path) {
    // Only the first text/plain leaf that is not an attached file becomes the body; later
    // text/plain leaves become attachments.
    if (!body_taken && leaf.type == "text/plain" && !IsAttachedFile(leaf.headers)) {
      body_taken = true;
      bool uuencoded = false;
      if (TransferEncodingOf(leaf.headers, uuencoded) == aeQuotedPrintable) m.SetCharSet(csISO8859);
      LoadBodyText(leaf.data, GetHeaderValue(leaf.headers, "Content-Type"));
      if (m.Body().Empty()) m.Body().Add("");
      return;
    }
    // A leaf gets the "_alt." name during an inline alternative section, in an alternative
    // message, or below any multipart/alternative in its path. With three attachments already
    // present, that name is "_alt.3".
    bool alternative = in_alternative_ || alternative_mode_;
    for (const auto& type : path) alternative = alternative || type == "multipart/alternative";
    auto item = std::make_unique<TmsAttItem>();
    bool uuencoded = false;
    DescribeAttachment(leaf.headers, (alternative ? "_alt." : "att.") + std::to_string(m.Attachments().Count()),
                       TransferEncodingOf(leaf.headers, uuencoded), *item);
    // A part of a digest is a message without saying so.
    if (GetHeaderValue(leaf.headers, "Content-Type").empty() && PartFileName(leaf.headers).empty())
      item->SetContentType(leaf.type);
    item->Data().Assign(std::string(leaf.data));
    m.Attachments().Add(std::move(item));
  });
  return end;
}

bool TmsCustomDecoder::EndNestedSection() {
  // The outer boundary is restored before reading, so it is current whichever line ends the
  // search.
  in_alternative_ = false;
  boundary_ = outer_boundary_;
  std::string line;
  for (;;) {
    if (!Next(line)) throw EMessageParserError(kNoClosingBoundary);
    LineKind kind = Kind(line, boundary_);
    if (kind == LineKind::Boundary) return false;
    // Data lines between the inner closing line and the next outer delimiter are skipped.
    if (kind == LineKind::Closing) return true;
  }
}

std::unique_ptr<TmsAttItem> TmsCustomDecoder::NewPart(const TmsHeaders& headers, bool& uuencoded) {
  auto item = std::make_unique<TmsAttItem>();
  const bool alternative = in_alternative_ || alternative_mode_;
  // The number is the count before this item is added, so the names run att.0, att.1, and so on.
  DescribeAttachment(headers, (alternative ? "_alt." : "att.") + std::to_string(message_->Attachments().Count()),
                     TransferEncodingOf(headers, uuencoded), *item);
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
    // With no boundary set, every line is data until the end.
    end = boundary_.empty() ? LineKind::Data : Kind(line, boundary_);
    if (end != LineKind::Data) break;
    switch (item.Encoding()) {
      case aeBase64:
        // Base64 is decoded line by line as it is read. The other encodings collect lines and
        // decode them once the part ends.
        DecodeBase64Line(data, line, uuencoded);
        break;
      default:
        lines.push_back(std::move(line));
    }
  }
  bool at_boundary = end != LineKind::Data;
  if (item.Encoding() == aeQuotedPrintable) data = DecodeQPLines(lines, at_boundary);
  if (item.Encoding() == ae7Bit) data = JoinLines(lines, at_boundary);
  item.Data().Assign(std::move(data));
  return end;
}

void TmsCustomDecoder::ReadRemainingParts(bool headers_pending) {
  TmsCustomMessage& m = *message_;
  for (;;) {
    platform::ProcessMessages();
    // The first round may reuse headers that ReadFirstPart already read.
    if (!headers_pending) ReadHeaderBlock(part_headers_);
    headers_pending = false;
    LineKind end;
    try {
      if (IsNestedMultipart(part_headers_)) {
        // A nested multipart here yields attachments only. Its end decides whether to continue,
        // leave the inline section, or stop.
        end = ReadNestedPart(false);
        if (end == LineKind::Boundary) continue;
        if (!in_alternative_ || EndNestedSection()) return;
        continue;
      }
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
  // The text is converted only when a charset is given, the text has 8-bit bytes and the
  // conversion succeeds. Pure ASCII text under any charset is stored as it is.
  if (!charset.empty() && HasEightBitBytes(text) && ConvertToUtf8(text, charset, converted)) body = &converted;
  message_->Body().SetText(*body);
}

void TmsCustomDecoder::ReadText() {
  TmsCustomMessage& m = *message_;
  std::string type = GetHeaderValue(top_headers_, "Content-Type");
  std::string bare = LowerCaseAscii(FirstToken(type));
  // Only HTML and RTF change the message's type; any other text type leaves it unchanged.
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
        // Trailing blanks are trimmed and blank lines skipped, because the decoder rejects any
        // character outside the alphabet.
        std::string_view text = TrimRightBlanks(line);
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
  LoadBodyText(transfer == "quoted-printable" ? DecodeQPLines(lines, false) : JoinLines(lines, false), type);
}

void TmsCustomDecoder::ReadSinglePart() {
  TmsCustomMessage& m = *message_;
  std::string type = platform::CutShortString(GetHeaderValue(top_headers_, "Content-type"));
  // An empty Content-Type is reported as missing.
  if (type.empty()) throw EMessageParserError(kMissingContentType);
  try {
    auto item = std::make_unique<TmsAttItem>();
    bool uuencoded = false;
    const TmsAttEncoding encoding = TransferEncodingOf(top_headers_, uuencoded);
    DescribeAttachment(top_headers_, "att." + std::to_string(m.Attachments().Count()), encoding, *item);
    std::string line, data;
    std::vector<std::string> lines;
    if (encoding == aeBase64) data.reserve(RemainingBytes() / 4 * 3);
    while (Next(line)) {
      if (encoding == aeBase64) {
        // For base64 only, a line holding just "." ends the data.
        if (TrimRightBlanks(line) == ".") break;
        DecodeBase64Line(data, line, uuencoded);
      } else {
        lines.push_back(std::move(line));
      }
    }
    // There is no boundary here, so the final line break is kept.
    if (encoding == aeQuotedPrintable) data = DecodeQPLines(lines, false);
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
      // Lines before the first begin line stay in the body. From the begin line on, everything is
      // read as uuencoded files.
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
      // The name comes from the begin line, or is "att.N" when the begin line gives none.
      item->SetFileName(name.empty() ? "att." + std::to_string(m.Attachments().Count()) : name);
      std::string data;
      // Reading stops at an end line or at the end of the data. Blank lines are skipped, so a file
      // with no end line takes the rest of the stream.
      while (Next(line) && !IsUUEndLine(TrimRightBlanks(line))) {
        std::string_view text = TrimRightBlanks(line);
        if (!text.empty()) data += UUDecodeLine(text);
      }
      item->Data().Assign(std::move(data));
      m.Attachments().Add(std::move(item));
    } catch (const platform::Exception&) {
      throw EMessageParserError(kAttachmentDecodeError);
    }
    // Text after a file is skipped up to the next file.
    for (;;) {
      // Running out of data after a file ends the message without error.
      if (!Next(line)) return;
      if (IsUUBeginLine(line)) break;
    }
  }
}

void TmsCustomDecoder::Recover(const std::string& error) {
  TmsCustomMessage& m = *message_;
  // The error text is appended after whatever the readers had already put in the body.
  m.Body().Add("The following error has been occured while processing the message:");
  m.Body().Add(error);
  m.Body().Add("The original message will be stored as an attachment");
  try {
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName("original.eml");
    item->SetEncoding(ae7Bit);
    item->SetContentType("message/rfc822");
    // The copy starts at offset 0 wherever the reader stopped; an empty stream leaves the
    // attachment empty.
    if (original_.Size() > 0) item->Data().CopyFrom(original_, 0);
    item->Data().SetPosition(0);
    m.Attachments().Add(std::move(item));
  } catch (...) {
    // The error text in Body is all that can be kept.
  }
}

void TmsMessage::DecodeFromStream(platform::TStream& stream) {
  // Each decoder lives for one call and writes into the message it was given.
  TmsMessageDecoder decoder(stream, *this);
  decoder.Decode();
}

void TmsArticle::DecodeFromStream(platform::TStream& stream) {
  TmsArticleDecoder decoder(stream, *this);
  decoder.Decode();
}

}  // namespace mail
