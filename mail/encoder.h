// Writes a message as Internet message text: the header block, then a plain,
// formatted (HTML/RTF), single-part, multipart or uuencoded body. Lines end
// with CR LF and are written as they are: doubling a leading "." is the SMTP
// client's business, so the text is faithful whatever it is used for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/message.h"
#include "platform/streams.h"
#include "platform/string_list.h"

namespace mail {

class TmsCustomEncoder {
 public:
  explicit TmsCustomEncoder(TmsCustomMessage& message);
  virtual ~TmsCustomEncoder() = default;
  TmsCustomEncoder(const TmsCustomEncoder&) = delete;
  TmsCustomEncoder& operator=(const TmsCustomEncoder&) = delete;

  void SetOutput(platform::TStream& stream) { output_ = &stream; }
  // Writes the whole message from the output's position 0; the output ends
  // where the text ends.
  void Encode();
  // Where the top-level header block ended in the text the last Encode
  // wrote: what follows depends only on the body, the attachments and the
  // encoding, so a run can keep it and write only the headers anew.
  int64_t HeaderEnd() const { return header_end_; }
  // Writes only the top-level header block, as Encode would begin the text.
  void EncodeHeaders();
  // The top-level header lines.
  virtual void WriteHeaders() = 0;

  // "=_" and 30 random letters and digits: a text that quoted-printable
  // and Base64 never write, and that is beyond guessing for anything else.
  static std::string MakeBoundary();

 protected:
  // The text up to its first NUL, then CR LF (buffered; Encode flushes).
  void WriteLine(std::string_view text);
  // Removes every header under a name the encoder writes itself, then
  // writes the remaining lines of the message's Headers.
  void WriteUserHeaders();
  // The Subject line, and "Mime-Version: 1.0" for MIME messages.
  void WriteSubjectAndVersion();
  // Date and Message-ID, unless Headers holds them.
  void WriteDateAndMessageId();
  // "name <address>" and then after (a comma, say), to follow `used`
  // characters on its header line. A name goes out in encoded words when a
  // reader would take it for something else as it stands (8-bit bytes, or
  // "=?", which opens an encoded word); those lines are folded to stay within
  // 76 characters where the words allow. Otherwise the name is quoted when
  // quote_specials and it needs it.
  static std::string MailboxText(size_t used, std::string_view name, std::string_view address, bool quote_specials,
                                 std::string_view after = "");
  // One header line free of line breaks and NUL bytes.
  static std::string OneLine(std::string_view text);

  // A boundary for one multipart section; MakeBoundary unless a test
  // scripts it.
  virtual std::string NewBoundary();

  TmsCustomMessage& message_;

 private:
  // How one attachment goes out.
  struct PartForm {
    std::string type;         // the Content-Type value, charset included, without the name
    TmsAttEncoding encoding;  // the transfer encoding it is written in
  };
  PartForm FormOf(const TmsAttItem& item, bool alone) const;
  bool BodyGoesAsItIs() const;
  // True when text sent as it is (body lines, 7bit parts) holds b.
  bool ContentHolds(const std::string& b, const std::vector<PartForm>& forms) const;
  void WriteBody();  // the headers and the body writer the message needs
  void Flush();
  void WriteTextPartHeaders();
  void BodyList(platform::TStringList& lines, bool always_qp);
  void WritePlain();
  void WriteFormatted();
  void WriteSinglePart();
  void WriteMultipart(bool alternative);
  void WriteWithHtml();
  // One attachment's part headers and data; bare leaves out its name and
  // disposition (the parts of an alternative, a formatted body).
  void WriteAttachmentPart(TmsAttItem& item, const PartForm& form, bool bare);
  void WriteAttachmentData(TmsAttItem& item, const PartForm& form, bool alone);
  void WriteUU();
  std::string TextCharset() const;

  platform::TStream* output_ = nullptr;
  std::string pending_;      // lines not yet handed to the stream (few large writes, not one per line)
  bool long_lines_ = false;  // a body line over 255 bytes (or holding a line break)
  bool eight_bit_ = false;   // a body byte of 128 or more
  int64_t header_end_ = 0;
};

class TmsMessageEncoder : public TmsCustomEncoder {
 public:
  explicit TmsMessageEncoder(TmsMessage& message) : TmsCustomEncoder(message), msg_(message) {}
  void WriteHeaders() override;

 private:
  void WriteAddressList(const TmsAddressList& list, std::string name);
  TmsMessage& msg_;
};

class TmsArticleEncoder : public TmsCustomEncoder {
 public:
  explicit TmsArticleEncoder(TmsArticle& article) : TmsCustomEncoder(article), article_(article) {}
  void WriteHeaders() override;

 private:
  TmsArticle& article_;
};

}  // namespace mail
