// The HTML form of a newsletter, made from the editor's document.
#include "newsletter/newsletter_html.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTextEdit>
#include <memory>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

// A document as the editor holds it after loading html (or plain text).
std::unique_ptr<QTextEdit> Editor(const std::string& text, bool html = true) {
  // Builds the editor document either from HTML or from plain text. The explicit byte size lets
  // multi-byte UTF-8 pass through unchanged.
  auto editor = std::make_unique<QTextEdit>();
  if (html)
    editor->setHtml(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  else
    editor->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return editor;
}

Lines SplitCrLf(const std::string& text) {
  Lines lines;
  size_t start = 0;
  // p is the next CR LF and start moves just past it, so each line excludes its terminator.
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  // Any text after the last CR LF is not returned as a line; instead the test fails, so every
  // output must end with CR LF.
  EXPECT_EQ(start, text.size()) << "the text ends with CR LF";
  return lines;
}

// The lines between <body> and </body>.
Lines BodyOf(const std::string& html) {
  Lines lines = SplitCrLf(html);
  auto open = std::find(lines.begin(), lines.end(), "<body>");
  auto close = std::find(lines.begin(), lines.end(), "</body>");
  // When a body tag is missing, a single line carrying the whole HTML is returned, so the mismatch
  // message shows what was produced.
  if (open == lines.end() || close == lines.end()) return {"no body in: " + html};
  // Only the lines strictly between the two tags are kept, so the head is never compared here.
  return Lines(open + 1, close);
}

const std::string kP = "<p style=\"margin:0px 0px 0px 0px;\">";       // a paragraph typed in the editor
const std::string kHtmlP = "<p style=\"margin:12px 0px 12px 0px;\">";  // a <p> loaded from HTML

}  // namespace

// Only what the plain text loses makes a newsletter formatted. A plain text
// saved in the editor's own form and loaded again has the document's font
// written on every fragment: still plain.
TEST(NewsletterHtml, WhatCountsAsFormatting) {
  // formatted is what HasFormatting must report for the document loaded from text. The html flag
  // picks setHtml or setPlainText.
  struct Case {
    const char* what;
    std::string text;
    bool html;
    bool formatted;
  } cases[] = {
      {"typed text", "Dear readers,\nthe tulips are out.", false, false},
      {"an HTML paragraph", "<p>just text</p>", true, false},
      {"bold", "<p>a <b>b</b></p>", true, true},
      {"italics", "<p><i>a</i></p>", true, true},
      {"underline", "<p><u>a</u></p>", true, true},
      {"strike-out", "<p><s>a</s></p>", true, true},
      {"raised text", "<p>x<sup>2</sup></p>", true, true},
      {"a link", "<p><a href=\"https://example.org/\">a</a></p>", true, true},
      {"a colour", "<p><span style=\"color:#ff0000\">a</span></p>", true, true},
      {"a background", "<p><span style=\"background-color:#ffff00\">a</span></p>", true, true},
      {"another size", "<p>most of the text <span style=\"font-size:20pt\">a</span></p>", true, true},
      {"another font", "<p>most of the text <span style=\"font-family:'Courier New'\">a</span></p>", true, true},
      {"a list", "<ul><li>a</li></ul>", true, true},
      {"a heading", "<h1>a</h1>", true, true},
      {"centred", "<p align=\"center\">a</p>", true, true},
      {"indented", "<p style=\"margin-left:40px\">a</p>", true, true},
      {"a table", "<table><tr><td>a</td></tr></table>", true, true},
      {"an image", "<p>a<img src=\"/nowhere/x.png\"></p>", true, true},
      {"a rule", "<p>a</p><hr><p>b</p>", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto editor = Editor(c.text, c.html);
    EXPECT_EQ(newsletter::HasFormatting(*editor->document()), c.formatted);
  }
  auto typed = Editor("Dear readers,\nthe tulips are out.", false);
  // Typed text written out as the editor's HTML and loaded again carries explicit font settings,
  // yet it must still count as plain.
  auto reloaded = Editor(typed->document()->toHtml().toStdString());
  EXPECT_FALSE(newsletter::HasFormatting(*reloaded->document()));
  // Saved where the default font was another: its font is the body text's.
  auto elsewhere = Editor(
      "<html><body style=\" font-family:'Some Other Font'; font-size:31pt;\"><p>Dear readers,</p><p>the tulips</p>"
      "</body></html>");
  // A font set on the whole body is the document's own font, not formatting.
  EXPECT_FALSE(newsletter::HasFormatting(*elsewhere->document()));
  // Only text in another font or size than most of it names its own.
  auto mixed = Editor(
      "<html><body style=\" font-family:'Some Other Font'; font-size:31pt;\"><p>Dear readers, the tulips are out"
      "<span style=\"font-size:40pt\">!</span></p></body></html>");
  // Only the 40pt mark gets a size span; the 31pt font of most of the text is not written
  // anywhere. No appended lines and an empty subject are passed.
  EXPECT_EQ(BodyOf(newsletter::NewsletterHtml(*mixed->document(), {}, "")),
            Lines{kHtmlP + "Dear readers, the tulips are out<span style=\"font-size:40pt;\">!</span></p>"});
}

TEST(NewsletterHtml, DocumentBlocks) {
  struct Case {
    const char* what;
    std::string text;
    bool html;
    Lines body;
  } cases[] = {
      {"text is escaped", "<p>a &lt;script&gt; &amp; &quot;q&quot;</p>", true,
       {kHtmlP + "a &lt;script&gt; &amp; &quot;q&quot;</p>"}},
      {"blanks a reader would drop are kept", "  two  spaces\tand tab", false,
       {kP + "&nbsp;&nbsp;two &nbsp;spaces&nbsp;&nbsp;&nbsp;&nbsp;and tab</p>"}},
      {"an empty paragraph keeps its line", "a\n\nb", false, {kP + "a</p>", kP + "<br></p>", kP + "b</p>"}},
      {"a line break inside a paragraph", "one\xE2\x80\xA8 two", false, {kP + "one<br>&nbsp;two</p>"}},
      {"character formats",
       "<p><b>b</b><i>i</i><u>u</u><s>s</s>x<sup>2</sup><sub>3</sub><b><i>both</i></b></p>",
       true,
       {kHtmlP + "<b>b</b><i>i</i><u>u</u><s>s</s>x<sup>2</sup><sub>3</sub><b><i>both</i></b></p>"}},
      {"colours", "<p><span style=\"color:#ff0000;background-color:#00ff00\">c</span></p>", true,
       {kHtmlP + "<span style=\"color:#ff0000;background-color:#00ff00;\">c</span></p>"}},
      {"a link keeps its address, quotes and ampersands escaped",
       "<p><a href='https://example.org/?q=\"x\"&y=1'>here</a></p>", true,
       {kHtmlP + "<a href=\"https://example.org/?q=&quot;x&quot;&amp;y=1\"><span style=\"color:#0000ff;\"><u>here</u>"
                 "</span></a></p>"}},
      {"lists, nested and numbered",
       "<ul><li>one</li><li>two<ul><li>deep</li></ul></li><li>three</li></ul><ol><li>first</li></ol><p>after</p>",
       true,
       {"<ul style=\"list-style-type:disc;margin-top:0;margin-bottom:0\">", "<li>one", "</li>", "<li>two",
        "<ul style=\"list-style-type:disc;margin-top:0;margin-bottom:0\">", "<li>deep", "</li></ul>", "</li>",
        "<li>three", "</li></ul>", "<ol style=\"list-style-type:decimal;margin-top:0;margin-bottom:0\">", "<li>first",
        "</li></ol>", kHtmlP + "after</p>"}},
      {"alignment and headings", "<p align=\"center\">mid</p><p align=\"right\">right</p><h2>Head</h2>", true,
       {"<p style=\"margin:12px 0px 12px 0px;text-align:center;\">mid</p>",
        "<p style=\"margin:12px 0px 12px 0px;text-align:right;\">right</p>",
        "<h2 style=\"margin:16px 0px 12px 0px;\"><span style=\"font-size:x-large;\"><b>Head</b></span></h2>"}},
      {"a table", "<table><tr><td>a</td><td>b</td></tr></table>", true,
       // The editor puts an empty paragraph before a table it loads.
       {kP + "<br></p>", "<table style=\"border-collapse:collapse\">", "<tr>",
        "<td style=\"border:1px solid #999999;padding:2px 6px;vertical-align:top\">", kP + "a</p>", "</td>",
        "<td style=\"border:1px solid #999999;padding:2px 6px;vertical-align:top\">", kP + "b</p>", "</td>", "</tr>",
        "</table>", kP + "<br></p>"}},
      {"an image of this machine is left out", "<p>a<img src=\"/nowhere/x.png\">b</p>", true, {kHtmlP + "ab</p>"}},
  };
  // Each case is compared against the body lines alone, with no appended lines and no title.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto editor = Editor(c.text, c.html);
    EXPECT_EQ(BodyOf(newsletter::NewsletterHtml(*editor->document(), {}, "")), c.body);
  }
}

// The signature and footer lines follow the document as paragraphs of their
// own, as text (a tag in them is shown, not obeyed), in UTF-8 whatever their
// bytes were; the subject is the title.
TEST(NewsletterHtml, WholeDocumentWithAppendedLines) {
  auto editor = Editor("<p><b>Hello</b> K\xC3\xB6ln</p>");
  // The first appended line holds bytes that are not UTF-8 and must come out as the UTF-8 bytes
  // shown. The literal is split before the e because a hex escape would otherwise swallow it as
  // another digit.
  const std::string html = newsletter::NewsletterHtml(
      *editor->document(), {"Gr\xFC\xDF" "e", "<b>not bold</b>", "  ", "E-mail to:a@example.org with \"off\""},
      "News & more");
  // The whole output is checked line by line: doctype, a utf-8 meta line, and the subject as the
  // title with & escaped. Then come the document's paragraph and each appended line as a
  // zero-margin paragraph, with the blank line kept as two non-breaking spaces.
  EXPECT_EQ(SplitCrLf(html), (Lines{"<!DOCTYPE html>",
                                   "<html>",
                                   "<head>",
                                   "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
                                   "<title>News &amp; more</title>",
                                   "</head>",
                                   "<body>",
                                   kHtmlP + "<b>Hello</b> K\xC3\xB6ln</p>",
                                   "<p style=\"margin:0\">Gr\xC3\xBC\xC3\x9F" "e</p>",
                                   "<p style=\"margin:0\">&lt;b&gt;not bold&lt;/b&gt;</p>",
                                   "<p style=\"margin:0\">&nbsp;&nbsp;</p>",
                                   "<p style=\"margin:0\">E-mail to:a@example.org with &quot;off&quot;</p>",
                                   "</body>",
                                   "</html>"}));
}
