/*
 * Checks how ReadMimeTree parses CRLF message text into a MimeEntity tree, and how ForEachLeaf
 * walks its leaves with the types of their ancestors. Also checks the limits on nesting depth and
 * part count, and IsHeaderField's test for header lines. Crlf converts bare-LF test text, and
 * Outline flattens a tree into indented strings, so each structural case compares one list of
 * lines.
 */
#include "mail/mime_tree.h"

#include <gtest/gtest.h>

#include "mail/errors.h"
#include "mail/part_data.h"
#include "support/test_support.h"

using namespace mail;
using Lines = std::vector<std::string>;

namespace {

// Puts a CR before every LF. Input that already holds CR LF would get a doubled CR, so test texts
// use bare LF only.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The tree as one line per entity: depth, type, and a leaf's data.
Lines Outline(const MimeEntity& e, int depth = 0) {
  // Two spaces of indent per level. A multipart shows only its type, and a leaf's data is
  // bracketed unless empty.
  Lines out{std::string(static_cast<size_t>(depth) * 2, ' ') + e.type +
            (e.IsMultipart() || e.data.empty() ? "" : " [" + e.data + "]")};
  for (const auto& part : e.parts)
    for (auto& line : Outline(part, depth + 1)) out.push_back(std::move(line));
  return out;
}

}  // namespace

// ForEachLeaf visits leaves in document order. The path lists the ancestor types, outermost first,
// without the leaf itself.
TEST(MimeTree, NestedFixtureEveryLeafReachable) {
  const MimeEntity tree =
      ReadMimeTree(testsupport::ReadFile(std::string(PW_FIXTURES) + "/nested_multipart_innermost_attachment.eml"));
  ASSERT_EQ(tree.parts.size(), 2u);
  const MimeEntity& related = tree.parts[0];
  EXPECT_EQ(related.type, "multipart/related");
  ASSERT_EQ(related.parts.size(), 2u);
  EXPECT_EQ(related.parts[0].type, "multipart/alternative");
  EXPECT_EQ(related.parts[0].parts.at(0).data, "Hello, the plan is attached. Gr\xFC\xDF" "e");
  EXPECT_EQ(GetHeaderValue(related.parts[1].headers, "Content-ID"), "<logo>");
  Lines paths;
  ForEachLeaf(tree, [&](const MimeEntity& leaf, const Lines& path) {
    std::string p;
    for (const auto& t : path) p += t + " > ";
    paths.push_back(p + leaf.type);
  });
  EXPECT_EQ(paths, (Lines{"multipart/mixed > multipart/related > multipart/alternative > text/plain",
                          "multipart/mixed > multipart/related > multipart/alternative > text/html",
                          "multipart/mixed > multipart/related > image/png",
                          "multipart/mixed > multipart/mixed > text/plain",
                          "multipart/mixed > multipart/mixed > application/octet-stream"}));
}

// A leaf that runs to the end of input keeps its final CRLF, while one ended by a boundary line
// loses it. Preamble and epilogue make no parts. Trailing blanks on a boundary line are allowed,
// but a longer line merely starting with the boundary is data. Digest parts default to
// message/rfc822, whose body is parsed as a child tree.
TEST(MimeTree, StructureCases) {
  const std::string kDsnInside =
      "Content-Type: multipart/mixed; boundary=o\n\n--o\nContent-Type: message/rfc822\n\n"
      "Subject: inner\nContent-Type: multipart/report; boundary=i\n\n--i\nContent-Type: message/delivery-status\n\n"
      "Final-Recipient: rfc822; a@x\n--i--\n--o--\n";
  struct Case {
    const char* what;
    std::string text;
    Lines outline;
  } cases[] = {
      {"no type is text/plain", "Subject: s\n\nhi\n", {"text/plain [hi\r\n]"}},
      {"type without subtype is text/plain", "Content-Type: text\n\nhi", {"text/plain [hi\r\n]"}},
      {"header block ends at a line that is no field", "Subject: s\nhello there\n", {"text/plain [hello there\r\n]"}},
      {"continuation before any field is body", " folded?\n", {"text/plain [ folded?\r\n]"}},
      {"preamble and epilogue are no parts",
       "Content-Type: multipart/mixed; boundary=b\n\npre\n--b\n\none\n--b--\npost\n",
       {"multipart/mixed", "  text/plain [one]"}},
      {"missing closing line: the last part runs to the end",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n\ntwo\n",
       {"multipart/mixed", "  text/plain [one]", "  text/plain [two\r\n]"}},
      {"multipart without its boundary is a leaf", "Content-Type: multipart/mixed; boundary=b\n\njust text\n",
       {"multipart/mixed"}},
      {"boundary line with trailing blanks",
       "Content-Type: multipart/mixed; boundary=b\n\n--b  \n\none\n--b-- \n", {"multipart/mixed", "  text/plain [one]"}},
      {"a longer line starting with the boundary is data",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n--bc\n--b--\n", {"multipart/mixed", "  text/plain [--bc]"}},
      {"digest parts are messages",
       "Content-Type: multipart/digest; boundary=b\n\n--b\n\nSubject: one\n\nfirst\n--b--\n",
       {"multipart/digest", "  message/rfc822 [Subject: one\r\n\r\nfirst]", "    text/plain [first\r\n]"}},
      {"report inside an attached message",
       kDsnInside,
       {"multipart/mixed",
        "  message/rfc822 [Subject: inner\r\nContent-Type: multipart/report; boundary=i\r\n\r\n--i\r\n"
        "Content-Type: message/delivery-status\r\n\r\nFinal-Recipient: rfc822; a@x\r\n--i--]",
        "    multipart/report", "      message/delivery-status [Final-Recipient: rfc822; a@x]"}},
      {"quoted-printable and base64 leaves decoded",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Transfer-Encoding: quoted-printable\n\nsoft=\nbreak\n"
       "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\nQUJD\n--b--\n",
       {"multipart/mixed", "  text/plain [softbreak]", "  application/octet-stream [ABC]"}},
  };
  for (const auto& c : cases) {
    // Labels each failure with its case.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Outline(ReadMimeTree(Crlf(c.text))), c.outline);
  }
}

TEST(MimeTree, BadBase64IsAParserError) {
  // Characters outside the base64 alphabet raise EMessageParserError instead of giving partial
  // data.
  EXPECT_THROW(ReadMimeTree(Crlf("Content-Transfer-Encoding: base64\n\n!!!!\n")), EMessageParserError);
}

TEST(MimeTree, HostileNestingStaysBounded) {
  // Multiparts nested far past the limit, each level one boundary deeper.
  std::string text;
  // 400 levels go far past kMaxMimeDepth. Following first children counts the edges below the
  // root, and parsing must stop descending exactly at the limit.
  const int levels = 400;
  for (int i = 0; i < levels; ++i)
    text += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
  text += "\nleaf\n";
  const MimeEntity tree = ReadMimeTree(Crlf(text));
  int depth = 0;
  for (const MimeEntity* e = &tree; !e->parts.empty(); e = &e->parts[0]) ++depth;
  EXPECT_EQ(depth, kMaxMimeDepth);

  // A flood of empty parts.
  std::string flood = "Content-Type: multipart/mixed; boundary=b\n\n";
  // Three times the entity cap in empty parts must leave fewer than the cap as children.
  for (int i = 0; i < 3 * kMaxMimeEntities; ++i) flood += "--b\n";
  EXPECT_LT(ReadMimeTree(Crlf(flood)).parts.size(), static_cast<size_t>(kMaxMimeEntities));
}

TEST(PartData, HeaderFieldLines) {
  struct Case {
    const char* line;
    bool field;
  } cases[] = {
      {"Subject: x", true},       {"Subject:", true},        {"X-Odd-Name : spaced", true}, {"a:b", true},
      {"Subject x", false},       {": no name", false},      {"two words: x", false},       {"", false},
      {" continued", false},      {"Gr\xC3\xBC\xC3\x9F" "e: x", false}, {"From jane Sat Dec", false},
  };
  // A field is a name without blanks or non-ASCII bytes, then a colon, with blanks allowed before
  // it. Empty lines, continuation lines, mbox "From " lines and lines starting with a colon are
  // not fields.
  for (const auto& c : cases) EXPECT_EQ(IsHeaderField(c.line), c.field) << c.line;
}
