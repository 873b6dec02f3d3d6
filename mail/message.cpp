/*
 * Implements the shared state of a message and its e-mail and news article kinds. TmsCustomMessage
 * holds the sender, subject, header lines, body, HTML body and attachments. It derives its content
 * type on demand from what it holds and caches the result in a mutable field, which SetContentType
 * and SetAttachments also write. Each subclass extends Validate, Clear, ParseHeaders and Assign by
 * calling the base version and adding its own fields. Validate throws EMessageError with a code
 * for the first field that is missing.
 */
#include "mail/message.h"

#include "mail/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace mail {

namespace {
// An empty list, or one whose entries all have blank addresses, gives false.
bool HasAddress(const TmsAddressList& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (!list[i].Address().empty()) return true;
  return false;
}

// Lowered so that attachment names compare without regard to ASCII case.
std::string LowerFileNamePart(const TmsAttItem& item) {
  return platform::LowerCaseAscii(FileNamePart(item.FileName()));
}
}  // namespace

TmsCustomMessage::TmsCustomMessage() : content_type_("text/plain") {}

void TmsCustomMessage::SetAttachments(const TmsAttList& list) {
  attachments_.Assign(list);
  // The type is stored so that the fallback branch of ContentType sees a value that fits the new
  // list.
  content_type_ = attachments_.Count() == 0 ? "text/plain" : "multipart/mixed";
}

std::string TmsCustomMessage::ContentType() const {
  // A uuencoded message has no MIME type, and the stored value is emptied too. If the encoding
  // later goes back to meMIME, a body without attachments reads as text/plain until a type is set
  // again.
  if (encoding_ == meUU) {
    content_type_.clear();
    return "";
  }
  int count = attachments_.Count();
  // Not stored: the type a caller set stays for when the HTML is taken away.
  if (!html_body_.empty()) return count == 0 ? "multipart/alternative" : "multipart/mixed";
  bool all_alternative = count > 0;
  for (int i = 0; i < count && all_alternative; ++i)
    all_alternative = LowerFileNamePart(attachments_[i]).rfind("_alt.", 0) == 0;

  std::string type;
  if (all_alternative) {
    type = "multipart/alternative";
  } else if (count == 1 && body_.Empty() && LowerFileNamePart(attachments_[0]) == "_rtfbody.rtf") {
    type = "text/rtf";
  } else if (count == 1 && body_.Empty() && LowerFileNamePart(attachments_[0]) == "_htmbody.htm") {
    type = "text/html";
  } else if (body_.Empty()) {
    type = count == 0 ? "text/plain" : count == 1 ? attachments_[0].ContentType() : "multipart/mixed";
  } else if (count > 0) {
    type = "multipart/mixed";
  } else {
    // Only a message with a body and no attachments keeps a type that a caller set.
    type = content_type_.empty() ? "text/plain" : content_type_;
  }
  // Written through the mutable field, so Assign and the fallback branch read the last derived
  // value.
  content_type_ = type;
  return type;
}

void TmsCustomMessage::SetContentType(std::string_view type) {
  // Lower-cased so that the stored value compares directly with the literals in ContentType.
  content_type_ = platform::LowerCaseAscii(platform::CutShortString(type));
}

void TmsCustomMessage::SetSubject(std::string_view subject) { subject_ = platform::CutShortString(subject); }

void TmsCustomMessage::SetHeaders(const platform::TStringList& lines) {
  headers_.Clear();
  headers_.AddStrings(lines);
}

void TmsCustomMessage::SetBody(const platform::TStringList& lines) {
  body_.Clear();
  body_.AddStrings(lines);
}

void TmsCustomMessage::Validate() const {
  // Only the sender is required at this level; the subclasses add their checks after calling this.
  if (sender_.Address().empty()) throw EMessageError(kSenderRequired);
}

// Encoding and charset go back to their defaults, while tag_ is left alone. The empty content type
// later reads as text/plain.
void TmsCustomMessage::Clear() {
  body_.Clear();
  html_body_.clear();
  attachments_.Clear();
  sender_.Clear();
  headers_.Clear();
  subject_.clear();
  encoding_ = meMIME;
  charset_ = csUSASCII;
  content_type_.clear();
}

void TmsCustomMessage::Assign(const TmsCustomMessage& source) {
  if (&source == this) return;
  sender_.Assign(source.sender_);
  subject_ = source.subject_;
  encoding_ = source.encoding_;
  charset_ = source.charset_;
  SetHeaders(source.headers_);
  SetBody(source.body_);
  html_body_ = source.html_body_;
  attachments_.Assign(source.attachments_);
  // With an HTML body, the source's ContentType returns a type it does not store, so the stored
  // field is copied instead. Otherwise the type is derived afresh from the source and cached there
  // as well.
  content_type_ = source.html_body_.empty() ? source.ContentType() : source.content_type_;
  tag_ = source.tag_;
}

void TmsCustomMessage::Loaded() {
  for (int i = 0; i < attachments_.Count(); ++i) {
    TmsAttItem& item = attachments_[i];
    // The first file that fails to load stops the loop with its error, and later attachments keep
    // their old data.
    item.Data().LoadFromFile(platform::NativePath(item.FileName()));
  }
}

void TmsMessage::Validate() const {
  TmsCustomMessage::Validate();
  // BCC counts too, so a message with only blind copies passes.
  if (!HasAddress(recipients_) && !HasAddress(cc_) && !HasAddress(bcc_)) throw EMessageError(kRecipientRequired);
}

void TmsMessage::Clear() {
  TmsCustomMessage::Clear();
  cc_.Clear();
  bcc_.Clear();
  recipients_.Clear();
}

void TmsMessage::ParseHeaders(const TmsHeaders& headers) {
  // FROM fills the sender in place. Each TO and CC entry becomes a new address appended to the
  // existing lists, which are not emptied first.
  ParseAddress(GetHeaderValue(headers, "FROM"), Sender());
  platform::TStringList list;
  GetHeaderAddresses(headers, "TO", list);
  for (int i = 0; i < list.Count(); ++i) {
    auto a = std::make_unique<TmsMailAddress>();
    ParseAddress(list[i], *a);
    recipients_.Add(std::move(a));
  }
  GetHeaderAddresses(headers, "CC", list);
  for (int i = 0; i < list.Count(); ++i) {
    auto a = std::make_unique<TmsMailAddress>();
    ParseAddress(list[i], *a);
    cc_.Add(std::move(a));
  }
  std::string subject = GetHeaderValue(headers, "Subject");
  // The subject is replaced only when the header is present and non-empty.
  if (!subject.empty()) SetSubject(subject);
  std::string priority = GetHeaderValue(headers, "X-Priority");
  // X-Priority 1 means high and 5 means low; any other value, or none, means normal.
  priority_ = priority == "1" ? ptHigh : priority == "5" ? ptLow : ptNormal;
  // This header can only turn the flag on; if the header is absent, an earlier true stays.
  if (!GetHeaderValue(headers, "Return-receipt-to").empty()) return_receipt_ = true;
  SetHeaders(headers);
}

void TmsMessage::Assign(const TmsCustomMessage& source) {
  if (&source == this) return;
  if (auto* m = dynamic_cast<const TmsMessage*>(&source)) {
    recipients_.Assign(m->recipients_);
    cc_.Assign(m->cc_);
    bcc_.Assign(m->bcc_);
    priority_ = m->priority_;
    return_receipt_ = m->return_receipt_;
  } else if (auto* a = dynamic_cast<const TmsArticle*>(&source)) {
    SetHeaders(a->Headers());
  }
  // The shared fields are copied last, whatever kind of message the source is.
  TmsCustomMessage::Assign(source);
}

void TmsArticle::Validate() const {
  TmsCustomMessage::Validate();
  // Newsgroups are checked before the subject, so an article missing both reports the newsgroup
  // code.
  if (news_groups_.empty()) throw EMessageError(kNewsgroupRequired);
  if (Subject().empty()) throw EMessageError(kSubjectRequired);
}

void TmsArticle::Clear() {
  news_groups_.clear();
  TmsCustomMessage::Clear();
}

void TmsArticle::ParseHeaders(const TmsHeaders& headers) {
  ParseAddress(GetHeaderValue(headers, "FROM"), Sender());
  // Unlike a mail message, an article takes PATH, NEWSGROUPS and MESSAGE-ID here, and replaces
  // earlier values even with empty ones.
  path_ = GetHeaderValue(headers, "PATH");
  news_groups_ = GetHeaderValue(headers, "NEWSGROUPS");
  message_id_ = GetHeaderValue(headers, "MESSAGE-ID");
  std::string subject = GetHeaderValue(headers, "Subject");
  if (!subject.empty()) SetSubject(subject);
  SetHeaders(headers);
}

void TmsArticle::Assign(const TmsCustomMessage& source) {
  if (&source == this) return;
  // Newsgroups are copied only from another article; any other source leaves them as they are.
  if (auto* a = dynamic_cast<const TmsArticle*>(&source)) news_groups_ = a->news_groups_;
  TmsCustomMessage::Assign(source);
}

}  // namespace mail
