// The mail message: sender, subject, header lines, body lines and
// attachments (TmsCustomMessage), with the e-mail (TmsMessage) and news
// article (TmsArticle) kinds. A message writes itself as Internet message
// text with EncodeToStream and reads itself from such text with
// DecodeFromStream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mail/address.h"
#include "mail/attachments.h"
#include "mail/headers.h"
#include "platform/streams.h"
#include "platform/string_list.h"

namespace mail {

// Each stored as one byte.
enum TMsgEncoding : uint8_t { meMIME, meUU };      // MIME parts, or body + uuencoded files
enum TCharSet : uint8_t { csUSASCII, csISO8859 };  // csISO8859 forces quoted-printable
enum TPriority : uint8_t { ptLow, ptNormal, ptHigh };

class TmsCustomMessage {
 public:
  TmsCustomMessage();
  TmsCustomMessage(const TmsCustomMessage&) = delete;
  TmsCustomMessage& operator=(const TmsCustomMessage&) = delete;
  virtual ~TmsCustomMessage() = default;

  TmsAttList& Attachments() { return attachments_; }
  const TmsAttList& Attachments() const { return attachments_; }
  // Copies the list (deeply, data included); ContentType then reads
  // "text/plain" for an empty list and "multipart/mixed" otherwise.
  void SetAttachments(const TmsAttList& list);

  // Computed from what the message holds:
  //   meUU: "" ;
  //   an HTML body: "multipart/alternative" alone, "multipart/mixed" with
  //     attachments (not stored);
  //   every attachment named "_alt.*": "multipart/alternative";
  //   no body and only "_rtfbody.rtf"/"_htmbody.htm": "text/rtf"/"text/html";
  //   no body: the one attachment's type, "text/plain" for none,
  //     "multipart/mixed" for several;
  //   body and attachments: "multipart/mixed";
  //   otherwise the stored value, "text/plain" when empty.
  // The result is stored too.
  std::string ContentType() const;
  void SetContentType(std::string_view type);  // stored in lower case, cut to 255

  TMsgEncoding Encoding() const { return encoding_; }
  void SetEncoding(TMsgEncoding encoding) { encoding_ = encoding; }
  TmsMailAddress& Sender() { return sender_; }
  const TmsMailAddress& Sender() const { return sender_; }
  const std::string& Subject() const { return subject_; }
  void SetSubject(std::string_view subject);  // cut to 255 bytes
  TCharSet CharSet() const { return charset_; }
  void SetCharSet(TCharSet charset) { charset_ = charset; }
  TmsHeaders& Headers() { return headers_; }
  const TmsHeaders& Headers() const { return headers_; }
  void SetHeaders(const platform::TStringList& lines);
  platform::TStringList& Body() { return body_; }
  const platform::TStringList& Body() const { return body_; }
  void SetBody(const platform::TStringList& lines);
  // The same text as the body, formatted: a whole HTML document in UTF-8.
  // When set, a MIME message offers both forms (multipart/alternative,
  // plain first, so readers without HTML show the body); empty, the message
  // is written exactly as it was before HTML existed. uuencoded messages
  // carry only the body.
  const std::string& HtmlBody() const { return html_body_; }
  void SetHtmlBody(std::string_view html) { html_body_ = html; }
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // Raises EMessageError when the message cannot be sent as it stands.
  virtual void Validate() const;
  // Writes the whole Internet message text into stream from position 0;
  // the stream stays the caller's and ends where the text ends.
  virtual void EncodeToStream(platform::TStream& stream) = 0;
  // Fills the message from the text in stream (it is not cleared first).
  virtual void DecodeFromStream(platform::TStream& stream) = 0;
  virtual void Clear();
  // Takes the fields of a header block read by the decoder.
  virtual void ParseHeaders(const TmsHeaders& headers) = 0;
  virtual void Assign(const TmsCustomMessage& source);
  // Loads every attachment's Data from the file its FileName names (after
  // the attachment list was read from a stored form); file errors propagate.
  virtual void Loaded();

 private:
  TmsAttList attachments_;
  mutable std::string content_type_;
  TMsgEncoding encoding_ = meMIME;
  TmsMailAddress sender_;
  std::string subject_;
  TCharSet charset_ = csUSASCII;
  TmsHeaders headers_;
  platform::TStringList body_;
  std::string html_body_;
  int tag_ = 0;
};

class TmsArticle;

class TmsMessage : public TmsCustomMessage {
 public:
  TmsMessage() = default;

  TmsAddressList& Recipients() { return recipients_; }
  const TmsAddressList& Recipients() const { return recipients_; }
  void SetRecipients(const TmsAddressList& list) { recipients_.Assign(list); }
  bool ReturnReceipt() const { return return_receipt_; }
  void SetReturnReceipt(bool on) { return_receipt_ = on; }
  TPriority Priority() const { return priority_; }
  void SetPriority(TPriority priority) { priority_ = priority; }
  TmsAddressList& CC() { return cc_; }
  const TmsAddressList& CC() const { return cc_; }
  void SetCC(const TmsAddressList& list) { cc_.Assign(list); }
  TmsAddressList& BCC() { return bcc_; }
  const TmsAddressList& BCC() const { return bcc_; }
  void SetBCC(const TmsAddressList& list) { bcc_.Assign(list); }

  // Also needs one non-empty address among Recipients, CC and BCC.
  void Validate() const override;
  void EncodeToStream(platform::TStream& stream) override;
  // Writes the text as EncodeToStream does and returns where its top-level
  // header block ends; EncodeHeadersToStream writes only that block. What
  // follows the block depends on the body, attachments and encoding alone,
  // so a sender that keeps it writes just the headers for a new envelope.
  // A message that writes itself differently overrides all three.
  virtual int64_t EncodeToStreamSplit(platform::TStream& stream);
  virtual void EncodeHeadersToStream(platform::TStream& stream);
  void DecodeFromStream(platform::TStream& stream) override;
  // Also empties Recipients, CC and BCC; Priority and ReturnReceipt stay.
  void Clear() override;
  void ParseHeaders(const TmsHeaders& headers) override;
  void Assign(const TmsCustomMessage& source) override;

 private:
  TmsAddressList recipients_;
  bool return_receipt_ = false;
  TPriority priority_ = ptNormal;
  TmsAddressList cc_;
  TmsAddressList bcc_;
};

class TmsArticle : public TmsCustomMessage {
 public:
  TmsArticle() = default;

  const std::string& NewsGroups() const { return news_groups_; }
  void SetNewsGroups(std::string_view groups) { news_groups_ = groups; }
  // Filled when an article is read.
  const std::string& MessageId() const { return message_id_; }
  const std::string& Path() const { return path_; }

  // Also needs NewsGroups and Subject.
  void Validate() const override;
  void EncodeToStream(platform::TStream& stream) override;
  void DecodeFromStream(platform::TStream& stream) override;
  void Clear() override;
  void ParseHeaders(const TmsHeaders& headers) override;
  void Assign(const TmsCustomMessage& source) override;

 private:
  std::string news_groups_;
  std::string message_id_;
  std::string path_;
};

}  // namespace mail
