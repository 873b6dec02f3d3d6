// Reads one Internet message into a message object: header fields, Body,
// Attachments, and for some messages ContentType, CharSet and Encoding. It
// understands MIME single-part and multipart messages, quoted-printable and
// Base64 parts, x-uue parts and plain messages that carry uuencoded files.
// A multipart inside a multipart is read as a tree (mail/mime_tree.h) and
// its leaves join the flat view: when it is the first part, its first
// text/plain leaf is the Body; every other leaf is an attachment. A message
// it cannot read is not lost: the error goes into Body and the raw text
// becomes the attachment "original.eml".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mail/line_stream.h"
#include "mail/message.h"

namespace mail {

class TmsCustomDecoder {
 public:
  // Copies the whole of stream (from its start); the stream is not used after.
  explicit TmsCustomDecoder(platform::TStream& stream);
  virtual ~TmsCustomDecoder() = default;
  TmsCustomDecoder(const TmsCustomDecoder&) = delete;
  TmsCustomDecoder& operator=(const TmsCustomDecoder&) = delete;

  // Fills the bound message. It is not cleared first: Body is replaced by
  // the text read, Attachments, Recipients and CC are appended to.
  void Decode();
  // Takes the top header block into the message.
  virtual void ParseTopHeaders() = 0;

 protected:
  void Bind(TmsCustomMessage& message) { message_ = &message; }
  TmsHeaders top_headers_;

 private:
  // What a line is, or what ended a part: a boundary line, the closing
  // boundary line, or data (the end of the data, for a part).
  enum class LineKind { Data, Boundary, Closing };

  bool Next(std::string& line);
  // Ends at the empty line, or before the first line that is no header
  // field (kept for Next); top keeps a leading mailbox "From " line.
  void ReadHeaderBlock(TmsHeaders& headers, bool top = false);
  LineKind Kind(const std::string& line, const std::string& boundary) const;
  void ReadMime();
  void ReadMultipart();
  bool ReadFirstPart();  // true when the message is finished
  bool EndFirstPart(LineKind end, const std::string& text_type);
  // Reads a nested multipart up to the current boundary and adds its
  // leaves; the first text/plain one becomes Body when body_wanted.
  // The lines up to the next boundary line of this level, and what ended
  // them (Data: the text ran out first).
  LineKind ReadToBoundary(std::vector<std::string>& lines);
  LineKind ReadNestedPart(bool body_wanted);
  void ReadRemainingParts(bool headers_pending);
  bool EndNestedSection();  // true when the whole part list is finished
  void ReadText();
  void ReadSinglePart();
  void ReadPlain();
  void ReadUUFiles(std::string line);
  void Recover(const std::string& error);
  std::unique_ptr<TmsAttItem> NewPart(const TmsHeaders& headers, bool& uuencoded);
  LineKind ReadPartData(TmsAttItem& item, bool uuencoded);
  void LoadBodyText(const std::string& text, const std::string& content_type);

  size_t RemainingBytes();

  platform::TStream& original_;  // the caller's message text
  TLineStream source_;
  std::string pending_;  // a line read ahead by ReadHeaderBlock
  bool has_pending_ = false;
  TmsHeaders part_headers_;
  TmsCustomMessage* message_ = nullptr;
  std::string boundary_;
  std::string outer_boundary_;
  bool in_alternative_ = false;
  bool alternative_mode_ = false;
};

class TmsMessageDecoder : public TmsCustomDecoder {
 public:
  TmsMessageDecoder(platform::TStream& stream, TmsMessage& message) : TmsCustomDecoder(stream), msg_(message) {
    Bind(message);
  }
  void ParseTopHeaders() override { msg_.ParseHeaders(top_headers_); }

 private:
  TmsMessage& msg_;
};

class TmsArticleDecoder : public TmsCustomDecoder {
 public:
  TmsArticleDecoder(platform::TStream& stream, TmsArticle& article) : TmsCustomDecoder(stream), article_(article) {
    Bind(article);
  }
  void ParseTopHeaders() override { article_.ParseHeaders(top_headers_); }

 private:
  TmsArticle& article_;
};

}  // namespace mail
