/*
 * Checks how TmsMessage and TmsArticle derive a content type from body, attachments and encoding,
 * and what Clear resets and what it keeps. Also covers Validate's error texts, how parsed headers
 * fill the fields, deep copying by Assign, and attachment items. Attachments take their type and
 * encoding from the file name, and survive a round trip through property text only when Loaded
 * reads the files again. Tests set state through the accessor chains and read it back through the
 * getters.
 */
#include "mail/message.h"

#include <gtest/gtest.h>

#include "mail/errors.h"
#include "mail/properties.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

using namespace mail;

namespace {
// Builds a named attachment item; the content type is set only when one is given.
std::unique_ptr<TmsAttItem> Item(const std::string& name, const std::string& type = "") {
  auto item = std::make_unique<TmsAttItem>();
  item->SetFileName(name);
  // An empty type is skipped so the type SetFileName derived from the extension stands.
  if (!type.empty()) item->SetContentType(type);
  return item;
}
}  // namespace

// The content type is computed when read. An empty message or a lone body gives text/plain unless
// a type is stored. One attachment alone lends its own type, and body plus attachments gives
// multipart/mixed. Attachments all named _alt.* (any directory, any case) give
// multipart/alternative even beside a body. UU encoding gives an empty type.
TEST(Message, ContentTypeRules) {
  struct Case {
    const char* what;
    bool body;
    std::vector<std::string> attachments;  // file names
    TMsgEncoding encoding;
    const char* stored;
    const char* type;
  } cases[] = {
      {"nothing at all", false, {}, meMIME, "", "text/plain"},
      {"body only", true, {}, meMIME, "", "text/plain"},
      {"body keeps a stored type", true, {}, meMIME, "text/html", "text/html"},
      {"body and one attachment", true, {"a.gif"}, meMIME, "", "multipart/mixed"},
      {"one attachment without body", false, {"a.gif"}, meMIME, "", "image/gif"},
      {"two attachments without body", false, {"a.gif", "b.txt"}, meMIME, "", "multipart/mixed"},
      {"alternatives even with body", true, {"_alt.1", "dir/_ALT.2"}, meMIME, "", "multipart/alternative"},
      {"one alternative among others", true, {"_alt.1", "b.txt"}, meMIME, "", "multipart/mixed"},
      {"rtf body", false, {"_rtfbody.rtf"}, meMIME, "", "text/rtf"},
      {"html body", false, {"C:\\x\\_HtmBody.htm"}, meMIME, "", "text/html"},
      {"html body beside text", true, {"_htmbody.htm"}, meMIME, "", "multipart/mixed"},
      {"uuencoded", true, {"a.gif"}, meUU, "text/html", ""},
  };
  for (const auto& c : cases) {
    TmsMessage m;
    if (c.body) m.Body().Add("line");
    for (const auto& name : c.attachments) m.Attachments().Add(Item(name));
    m.SetContentType(c.stored);
    m.SetEncoding(c.encoding);
    EXPECT_EQ(m.ContentType(), c.type) << c.what;
    // A second read must match the first, so reading may not change the derived type.
    EXPECT_EQ(m.ContentType(), c.type) << c.what << " (second read)";
  }
}

TEST(Message, NewAndClearedMessagesReadTextPlain) {
  TmsMessage m;
  EXPECT_EQ(m.ContentType(), "text/plain");
  EXPECT_EQ(m.Encoding(), meMIME);
  EXPECT_EQ(m.CharSet(), csUSASCII);
  EXPECT_EQ(m.Priority(), ptNormal);
  m.Body().Add("x");
  // A stored type reads back in lower case.
  m.SetContentType("TEXT/HTML");
  EXPECT_EQ(m.ContentType(), "text/html");
  m.Clear();
  EXPECT_EQ(m.ContentType(), "text/plain");
}

// Validate throws EMessageError naming the first thing missing: the sender address, then a
// recipient in To, CC or BCC. An entry with a name but no address does not count, while one BCC
// address is enough.
TEST(Message, ValidateNamesWhatIsMissing) {
  TmsMessage m;
  try {
    m.Validate();
    ADD_FAILURE();
  } catch (const EMessageError& e) {
    EXPECT_STREQ(e.what(), "The address of sender is required");
  }
  m.Sender().SetAddress("me@x");
  m.Recipients().AddAddress("", "Nameless");
  try {
    m.Validate();
    ADD_FAILURE();
  } catch (const EMessageError& e) {
    EXPECT_STREQ(e.what(), "At least one Recipient, CC or BCC must be entered");
  }
  m.BCC().AddAddress("hidden@x");
  EXPECT_NO_THROW(m.Validate());

  TmsArticle a;
  a.Sender().SetAddress("me@x");
  // An article with only a sender is refused. With newsgroups set it still needs a subject.
  EXPECT_THROW(a.Validate(), EMessageError);
  a.SetNewsGroups("comp.lang");
  try {
    a.Validate();
    ADD_FAILURE();
  } catch (const EMessageError& e) {
    EXPECT_STREQ(e.what(), "Subject header is required");
  }
  a.SetSubject("s");
  EXPECT_NO_THROW(a.Validate());
}

// Clear empties the addresses, subject, headers and attachments, and resets encoding and character
// set. Priority and the receipt flag survive it.
TEST(Message, ClearKeepsPriorityAndReceipt) {
  TmsMessage m;
  m.Sender().SetAddress("me@x");
  m.SetSubject("s");
  m.Recipients().AddAddress("a@x");
  m.CC().AddAddress("b@x");
  m.BCC().AddAddress("c@x");
  m.Headers().Add("X: y");
  m.Attachments().Add(Item("a.gif"));
  m.SetPriority(ptHigh);
  m.SetReturnReceipt(true);
  m.SetEncoding(meUU);
  m.SetCharSet(csISO8859);
  m.Clear();
  EXPECT_EQ(m.Sender().Address(), "");
  EXPECT_EQ(m.Subject(), "");
  EXPECT_EQ(m.Recipients().Count() + m.CC().Count() + m.BCC().Count() + m.Headers().Count(), 0);
  EXPECT_EQ(m.Attachments().Count(), 0);
  EXPECT_EQ(m.Encoding(), meMIME);
  EXPECT_EQ(m.CharSet(), csUSASCII);
  EXPECT_EQ(m.Priority(), ptHigh);
  EXPECT_TRUE(m.ReturnReceipt());
}

TEST(Message, SubjectIsCutAt255Bytes) {
  TmsMessage m;
  // 254 bytes plus a three-byte sequence is 257 bytes. Cutting at 255 would split the sequence,
  // and the whole sequence is dropped, leaving 254.
  m.SetSubject(std::string(254, 's') + "\xE2\x82\xAC");
  EXPECT_EQ(m.Subject(), std::string(254, 's'));
}

// Parsed To addresses are appended after existing recipients, so kept@x stays first, giving three.
// "Toxic" is not taken as To, and the encoded subject is decoded. X-Priority 5 maps to low,
// Return-Receipt-To sets the receipt flag, and every raw header line is kept.
TEST(Message, ParseHeadersFillsTheFields) {
  TmsHeaders h;
  for (const char* l : {"From: \"Doe, Jane\" <jane@x>", "To: a@x, \"B, Bee\" <b@x>", "Toxic: t@x", "CC: c@x",
                        "Subject: =?utf-8?Q?Gr=C3=BC=C3=9Fe?=", "X-Priority: 5", "Return-Receipt-To: <jane@x>"})
    h.Add(l);
  TmsMessage m;
  m.Recipients().AddAddress("kept@x");
  m.ParseHeaders(h);
  EXPECT_EQ(m.Sender().Name(), "Doe, Jane");
  EXPECT_EQ(m.Sender().Address(), "jane@x");
  ASSERT_EQ(m.Recipients().Count(), 3);
  EXPECT_EQ(m.Recipients()[0].Address(), "kept@x");
  EXPECT_EQ(m.Recipients()[2].Name(), "B, Bee");
  ASSERT_EQ(m.CC().Count(), 1);
  EXPECT_EQ(m.Subject(),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(m.Priority(), ptLow);
  EXPECT_TRUE(m.ReturnReceipt());
  EXPECT_EQ(m.Headers().Count(), h.Count());

  // Only bare "1" and "5" change the priority. A value with a trailing comment, such as "1
  // (Highest)", stays normal.
  struct Case {
    const char* value;
    TPriority priority;
  } priorities[] = {{"1", ptHigh}, {"5", ptLow}, {"1 (Highest)", ptNormal}, {"3", ptNormal}};
  for (const auto& p : priorities) {
    TmsHeaders ph;
    ph.Add("From: a@x");
    ph.Add(std::string("X-Priority: ") + p.value);
    TmsMessage pm;
    pm.ParseHeaders(ph);
    EXPECT_EQ(pm.Priority(), p.priority) << p.value;
  }

  TmsHeaders bad;
  bad.Add("From: Jane <jane@x");
  TmsMessage bm;
  // An unclosed angle bracket in From makes ParseHeaders throw rather than keep a half-read
  // sender.
  EXPECT_THROW(bm.ParseHeaders(bad), platform::Exception);
}

// Besides the message fields, an article keeps Path, Newsgroups and Message-ID (angle brackets
// included) as read.
TEST(Message, ArticleParseHeaders) {
  TmsHeaders h;
  for (const char* l : {"From: Jane <jane@x>", "Path: a!b", "Newsgroups: comp.lang", "Message-ID: <1@x>", "Subject: s"})
    h.Add(l);
  TmsArticle a;
  a.ParseHeaders(h);
  EXPECT_EQ(a.Sender().Address(), "jane@x");
  EXPECT_EQ(a.Path(), "a!b");
  EXPECT_EQ(a.NewsGroups(), "comp.lang");
  EXPECT_EQ(a.MessageId(), "<1@x>");
  EXPECT_EQ(a.Subject(), "s");
}

// Assign copies the tag and priority, and the attachment data by value. Writing more to the source
// item afterwards leaves the copy's data unchanged.
TEST(Message, AssignCopiesDeeply) {
  TmsMessage src;
  src.Sender().SetAddress("me@x");
  src.SetSubject("s");
  src.Body().Add("body");
  src.Recipients().AddAddress("a@x");
  src.SetPriority(ptHigh);
  src.SetTag(7);
  auto item = Item("a.gif");
  item->Data().WriteString("GIF89a");
  src.Attachments().Add(std::move(item));

  TmsMessage dst;
  dst.Assign(src);
  EXPECT_EQ(dst.Sender().Address(), "me@x");
  EXPECT_EQ(dst.Recipients()[0].Address(), "a@x");
  EXPECT_EQ(dst.Priority(), ptHigh);
  EXPECT_EQ(dst.Tag(), 7);
  EXPECT_EQ(dst.ContentType(), "multipart/mixed");
  ASSERT_EQ(dst.Attachments().Count(), 1);
  EXPECT_EQ(dst.Attachments()[0].Data().DataString(), "GIF89a");
  src.Attachments()[0].Data().WriteString("more");
  EXPECT_EQ(dst.Attachments()[0].Data().DataString(), "GIF89a");

  TmsArticle article;
  article.Headers().Add("Newsgroups: x");
  TmsMessage from_article;
  // A message may be assigned from an article and takes its headers.
  from_article.Assign(article);
  EXPECT_EQ(from_article.Headers().Count(), 1);
}

// SetFileName picks the type from the extension, in any case. The .txt, .htm and .rtf names get
// quoted-printable, .eml gets 7bit, and all others get base64, including a name with no extension.
TEST(Attachments, SetFileNameDerivesTypeAndEncoding) {
  struct Case {
    const char* name;
    const char* type;
    TmsAttEncoding encoding;
  } cases[] = {
      {"notes.txt", "text/plain", aeQuotedPrintable}, {"page.HTM", "text/html", aeQuotedPrintable},
      {"letter.rtf", "text/rtf", aeQuotedPrintable},  {"fwd.eml", "message/rfc822", ae7Bit},
      {"photo.jpg", "image/jpeg", aeBase64},          {"data", "application/octet-stream", aeBase64},
  };
  for (const auto& c : cases) {
    TmsAttItem item;
    item.SetFileName(c.name);
    EXPECT_EQ(item.ContentType(), c.type) << c.name;
    EXPECT_EQ(item.Encoding(), c.encoding) << c.name;
  }
  TmsAttItem kept;
  kept.SetContentType("image/png");
  kept.SetEncoding(aeQuotedPrintable);
  // An empty file name leaves an explicitly set type and encoding untouched.
  kept.SetFileName("");
  EXPECT_EQ(kept.ContentType(), "image/png");
  EXPECT_EQ(kept.Encoding(), aeQuotedPrintable);
  EXPECT_STREQ(AttEncodingName(ae7Bit), "7bit");
  EXPECT_STREQ(AttEncodingName(aeBase64), "Base64");
  EXPECT_STREQ(AttEncodingName(aeQuotedPrintable), "Quoted-Printable");
}

// AddFile returns the new item's index and reads the file's bytes. A missing file throws
// EInOutError without adding an item.
TEST(Attachments, AddFileLoadedAndSetAttachments) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "pic.gif", "GIF89a");
  TmsMessage m;
  EXPECT_EQ(m.Attachments().AddFile(dir / "pic.gif"), 0);
  EXPECT_EQ(m.Attachments()[0].Data().DataString(), "GIF89a");
  EXPECT_THROW(m.Attachments().AddFile(dir / "missing.gif"), platform::EInOutError);
  EXPECT_EQ(m.Attachments().Count(), 1);

  // The stored list carries names and types only; Loaded reads the files.
  TPropertyWriter w;
  m.Attachments().WriteProperties(w);
  TmsMessage back;
  TPropertyReader r(w.Text());
  back.Attachments().ReadProperties(r);
  ASSERT_EQ(back.Attachments().Count(), 1);
  // Property text carries no data, so the read-back item is empty until Loaded reads the file by
  // its stored name.
  EXPECT_EQ(back.Attachments()[0].Data().Size(), 0);
  EXPECT_EQ(back.Attachments()[0].ContentType(), "image/gif");
  back.Loaded();
  EXPECT_EQ(back.Attachments()[0].Data().DataString(), "GIF89a");

  TmsMessage other;
  other.Body().Add("x");
  // SetAttachments copies the items with their data.
  other.SetAttachments(m.Attachments());
  EXPECT_EQ(other.Attachments()[0].Data().DataString(), "GIF89a");
  // With the list emptied, body alone reads text/plain again.
  other.SetAttachments(TmsAttList());
  EXPECT_EQ(other.ContentType(), "text/plain");

  // An item list not in the expected shape makes ReadProperties throw EInOutError.
  TPropertyReader bad("Items = (\n 'a.gif'\n 'image/gif'\n 9\n)\n");
  EXPECT_THROW(back.Attachments().ReadProperties(bad), platform::EInOutError);
}
