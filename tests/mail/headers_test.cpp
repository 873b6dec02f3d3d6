/*
 * Exercises the mail header helpers: looking up one header's value, splitting address headers,
 * deleting a header, cutting the header block off a message, reading a parameter from a header
 * value, taking a value's bare type, and guessing a MIME type from a file name. Every test builds
 * a TmsHeaders whose items are raw lines, so a folded header arrives as its first line followed by
 * separate continuation lines that the functions must join.
 */
#include "mail/headers.h"

#include <gtest/gtest.h>

#include "mail/mime_types.h"

using namespace mail;

namespace {
// Adds the lines in the given order, one item each, without joining continuation lines to the
// header they belong to.
TmsHeaders Headers(std::initializer_list<const char*> lines) {
  TmsHeaders h;
  for (const char* l : lines) h.Add(l);
  return h;
}
}  // namespace

TEST(GetHeaderValue, Table) {
  // "Toxic" checks that "To" matches whole names only, the second "Subject" checks that the first
  // header of a name wins, and the lines starting with a tab or spaces fold into the first
  // Subject.
  TmsHeaders h = Headers({
      "Received: from somewhere",
      "Toxic: not an address",
      "To: jane@example.com",
      "Subject: first part",
      "\tsecond part  ",
      "   third part",
      "X-Priority: 1 (Highest)",
      "Content-Type: text/plain;",
      " name==?utf-8?Q?x?=",
      "X-UIDL: =?utf-8?Q?keep?=",
      "Subject: a later subject",
      "Keywords: =?utf-8?Q?caf=C3=A9?=",
      "Empty:",
  });
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"Subject", "first part second part third part"},
      {"subject:", "first part second part third part"},
      {"To", "jane@example.com"},
      {"Toxic", "not an address"},
      {"X-Priority", "1 (Highest)"},
      // Content-Type and X-UIDL come back as written.
      {"Content-Type", "text/plain; name==?utf-8?Q?x?="},
      {"X-UIDL", "=?utf-8?Q?keep?="},
      {"Keywords", "caf\xC3\xA9"},
      {"Empty", ""},
      {"Missing", ""},
  };
  // Lookups ignore letter case and a trailing colon on the name. Folded parts are joined with
  // single spaces and trailing blanks are dropped. Encoded words are decoded to UTF-8, except in
  // Content-Type and X-UIDL. An empty or absent header gives "".
  for (const auto& c : cases) EXPECT_EQ(GetHeaderValue(h, c.name), c.value) << c.name;
  EXPECT_EQ(GetHeaderValue(TmsHeaders(), "To"), "");
}

TEST(GetHeaderValue, DecodedValuesAreCutAt255Bytes) {
  TmsHeaders h;
  h.Add("Subject: " + std::string(300, 's'));
  // 300 bytes of value come back as exactly the first 255.
  EXPECT_EQ(GetHeaderValue(h, "Subject").size(), 255u);
}

TEST(GetHeaderAddresses, Table) {
  struct Case {
    std::vector<const char*> lines;
    std::vector<std::string> addresses;
  } cases[] = {
      {{"To: a@x, b@x"}, {"a@x", "b@x"}},
      {{"TO: \"Doe, Jane\" <jane@x>, bob@x"}, {"\"Doe, Jane\" <jane@x>", "bob@x"}},
      // Folded, with a quoted comma on a continuation line.
      {{"To: a@x,", "  \"Roe, Rick\" <rick@x>,", "\tc@x"}, {"a@x", "\"Roe, Rick\" <rick@x>", "c@x"}},
      // A continuation line may hold a colon.
      {{"To: \"Re: news\"", " <n@x>"}, {"\"Re: news\" <n@x>"}},
      // Every header of the name counts; "Toxic" is another header.
      {{"To: a@x", "Toxic: t@x", "Subject: s", "to: b@x"}, {"a@x", "b@x"}},
      {{"To: a@x (Doe, Jane), b@x"}, {"a@x (Doe, Jane)", "b@x"}},
      {{"To: a@x, , b@x,"}, {"a@x", "b@x"}},
      {{"To: =?utf-8?Q?J=C3=B6rg?= <j@x>"}, {"J\xC3\xB6rg <j@x>"}},
      {{"To: \"unclosed, quote <u@x>"}, {"\"unclosed, quote <u@x>"}},
      {{"From: a@x"}, {}},
  };
  // Each case looks up "TO", so "To", "TO" and "to" lines all match, and every matching header
  // adds its addresses. Commas inside quotes or parentheses do not split, empty entries are
  // skipped, and an unclosed quote runs to the end of the value.
  for (const auto& c : cases) {
    TmsHeaders h;
    for (const char* l : c.lines) h.Add(l);
    platform::TStringList list;
    // The stale entry must be gone afterwards, which shows the list is cleared before filling.
    list.Add("stale");
    GetHeaderAddresses(h, "TO", list);
    EXPECT_EQ(list.Items(), c.addresses) << c.lines[0];
  }
  TmsHeaders h = Headers({"CC: c@x"});
  platform::TStringList list;
  // A trailing colon on the requested name is accepted.
  GetHeaderAddresses(h, "CC:", list);
  EXPECT_EQ(list.Items(), std::vector<std::string>{"c@x"});
}

TEST(DeleteHeader, RemovesTheFirstHeaderWithItsContinuations) {
  TmsHeaders h = Headers({"Toxic: 1", "To: a@x,", " b@x", "\tc@x", "Subject: s", "To: second@x"});
  // Only the first "To" goes, together with its space- and tab-led continuation lines; the later
  // "To: second@x" stays.
  DeleteHeader(h, "To");
  EXPECT_EQ(h.Items(), (std::vector<std::string>{"Toxic: 1", "Subject: s", "To: second@x"}));
  // Deleting an absent name leaves all three items untouched.
  DeleteHeader(h, "Missing:");
  EXPECT_EQ(h.Count(), 3);
}

TEST(CutHeaderBlock, DropsTheFirstEmptyLineAndAllAfter) {
  TmsHeaders h = Headers({"A: 1", "B: 2", "", "body", ""});
  // Everything from the first empty line on, body and later empty lines included, is removed; a
  // list with no empty line is left as it was.
  CutHeaderBlock(h);
  EXPECT_EQ(h.Items(), (std::vector<std::string>{"A: 1", "B: 2"}));
  TmsHeaders none = Headers({"A: 1"});
  CutHeaderBlock(none);
  EXPECT_EQ(none.Count(), 1);
}

TEST(GetParamValue, Table) {
  struct Case {
    const char* param;
    const char* value;
    const char* result;
  } cases[] = {
      {"boundary", "multipart/mixed; boundary=\"abc def\"", "abc def"},
      {"Boundary", "multipart/mixed; BOUNDARY=abc", "abc"},
      {"boundary", "multipart/mixed;boundary=abc;charset=x", "abc"},
      {"boundary", "multipart/mixed; boundary=abc tail", "abc"},
      {"boundary", "multipart/mixed; boundary=\"unclosed", "unclosed"},
      {"boundary", "multipart/mixed; boundary = \"spaced\"", "spaced"},
      {"boundary", "multipart/mixed", ""},
      // Whole names only: "name" is no part of "filename", and a quoted
      // value that mentions a name is no parameter.
      {"name", "attachment; filename=\"f.txt\"", ""},
      {"filename", "attachment; filename=\"f.txt\"", "f.txt"},
      {"boundary", "text/plain; name=\"boundary=x.txt\"", ""},
      {"name", "text/plain; x=\"a;name=b\"; name=c", "c"},
      {"name", "text/plain; name=\"say \\\"hi\\\".txt\"", "say \"hi\".txt"},
      // RFC 2231 forms.
      {"filename", "attachment; filename*=utf-8''caf%C3%A9.txt", "caf\xC3\xA9.txt"},
      {"filename", "attachment; filename*=iso-8859-1'fr'caf%E9.txt", "caf\xC3\xA9.txt"},
      {"name", "text/plain; name*0=\"long \"; name*1=\"name.txt\"", "long name.txt"},
      {"name", "text/plain; name*1*=%C3%A9.txt; name*0*=utf-8''caf", "caf\xC3\xA9.txt"},
  };
  // Parameter names match regardless of case and only as whole names outside quoted text. Quoted
  // values are unescaped. Unquoted values end at ";" or whitespace. The RFC 2231 forms are
  // percent-decoded and converted from their charset to UTF-8, so iso-8859-1 %E9 becomes C3 A9.
  // Numbered pieces are joined by index even when listed out of order.
  for (const auto& c : cases) EXPECT_EQ(GetParamValue(c.param, c.value), c.result) << c.value;
}

TEST(FirstToken, BareType) {
  // The token skips leading blanks and ends at the first ";" or whitespace.
  EXPECT_EQ(FirstToken("text/plain; charset=us-ascii"), "text/plain");
  EXPECT_EQ(FirstToken("  image/gif name=x"), "image/gif");
  EXPECT_EQ(FirstToken("text/html;"), "text/html");
  EXPECT_EQ(FirstToken(""), "");
}

TEST(MimeTypeOfFile, KnownExtensionsAndTheFallback) {
  struct Case {
    const char* file;
    const char* type;
  } cases[] = {
      {"picture.GIF", "image/gif"},
      {"C:\\letters\\note.txt", "text/plain"},
      {"/home/u/page.html", "text/html"},
      {"mail.eml", "message/rfc822"},
      {"no_extension", "application/octet-stream"},
      {"dir.d/no_extension", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"x.unknown-extension-zz", "application/octet-stream"},
  };
  // Extensions match regardless of case. Only the part after the last path separator counts, so
  // "dir.d" gives no extension. A trailing dot or an unknown extension falls back to
  // application/octet-stream.
  for (const auto& c : cases) EXPECT_EQ(MimeTypeOfFile(c.file), c.type) << c.file;
}
