/*
 * Turns the editor's QTextDocument into an HTML mail body, and decides whether a text needs one at
 * all. HasFormatting and HtmlWriter both judge fonts against BaseFontOf, the family and size
 * covering most characters, so a text written in one uniform font counts as plain. HtmlWriter
 * walks the root frame's blocks and nested frames in document order and appends CRLF-ended lines
 * to out_. Meanwhile lists_ tracks which ul and ol elements are open, so that items, nested lists
 * and closing tags come out balanced. Escaped carries a Blanks state across the fragments of a
 * line so that spaces survive HTML's whitespace collapsing.
 */
#include "newsletter/newsletter_html.h"

#include <QFont>
#include <map>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "newsletter/editor_document.h"

namespace newsletter {

namespace {

// Any of these bits counts as an alignment a reader would see as moved; plain left alignment is
// treated as the default and writes nothing.
constexpr Qt::Alignment kMovedAlignment = Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify;

bool HasBrush(const QTextFormat& f, int property) {
  // A brush property set to NoBrush is treated as no colour at all, so it neither marks the text
  // as formatted nor writes CSS.
  return f.hasProperty(property) && f.brushProperty(property).style() != Qt::NoBrush;
}

// Four significant digits: 12.5 gives "12.5" and 10.666 gives "10.67".
QString Number(double value) { return QString::number(value, 'g', 4); }

// An attribute value between double quotes.
QString Attribute(const QString& text) {
  QString out;
  for (QChar c : text) {
    // Control characters below 0x20 are dropped rather than escaped; every other character passes
    // unchanged.
    if (c == u'&')
      out += u"&amp;";
    else if (c == u'"')
      out += u"&quot;";
    else if (c == u'<')
      out += u"&lt;";
    else if (c == u'>')
      out += u"&gt;";
    else if (c.unicode() >= 0x20)
      out += c;
  }
  return out;
}

// Where a line of text stands: a blank at its start or after another blank
// would vanish in HTML, so such blanks go as &nbsp;.
struct Blanks {
  bool at_start = true;
  bool after_blank = false;
};

// Text as HTML, continuing the line the blanks state describes.
QString Escaped(const QString& text, Blanks& line) {
  QString out;
  bool& at_start = line.at_start;
  bool& after_blank = line.after_blank;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Leading blanks all become &nbsp;, because at_start stays true until a visible character.
    // Mid-line, blanks alternate, so "a   b" gives "a &nbsp; b".
    if (u == u' ') {
      if (at_start || after_blank) {
        out += u"&nbsp;";
        after_blank = false;
      } else {
        out += u' ';
        after_blank = true;
      }
      continue;
    }
    // Any non-blank ends a run of blanks, so the next space after it is an ordinary one again.
    after_blank = false;
    if (u == u'\t') {
      // A tab becomes four fixed spaces, since HTML has no tab stops.
      out += u"&nbsp;&nbsp;&nbsp;&nbsp;";
    } else if (u == QChar::LineSeparator) {
      // The line restarts after a line separator, so blanks following it become &nbsp; again.
      out += u"<br>";
      at_start = true;
      continue;
    } else if (u == QChar::Nbsp) {
      out += u"&nbsp;";
    } else if (u == u'&') {
      out += u"&amp;";
    } else if (u == u'<') {
      out += u"&lt;";
    } else if (u == u'>') {
      out += u"&gt;";
    } else if (u == u'"') {
      out += u"&quot;";
    } else if (u == QChar::ObjectReplacementCharacter || u < 0x20) {
      continue;  // an image's place, or a control character no reader shows
    } else {
      out += c;
    }
    // Only characters that produced output end the line's start, so a dropped control character
    // leaves a following blank as &nbsp;.
    at_start = false;
  }
  return out;
}

// The font of the body text: the family and size most of the document's
// characters have. A newsletter saved on another machine carries the font
// it was written in on every fragment; measured against the document's
// default font alone, all its text would count as formatted.
struct BaseFont {
  QString family;
  double size = 0;
};

BaseFont BaseFontOf(const QTextDocument& document) {
  const QFont fallback = document.defaultFont();
  // Counts are in characters, keyed by family and point size. A fragment with no family or size of
  // its own counts under the document's default font.
  std::map<std::pair<QString, double>, qsizetype> counts;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      const QStringList families = f.fontFamilies().toStringList();
      const QString family = families.isEmpty() || families.first().isEmpty() ? fallback.family() : families.first();
      const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : fallback.pointSizeF();
      counts[{family, size}] += it.fragment().length();
    }
  }
  // An empty document keeps the default font. On a tie the map's key order decides, since only a
  // strictly greater count replaces the leader.
  BaseFont base{fallback.family(), fallback.pointSizeF()};
  qsizetype most = 0;
  for (const auto& [font, count] : counts) {
    if (count > most) {
      most = count;
      base = {font.first, font.second};
    }
  }
  return base;
}

// The look of a fragment beyond the body text's font.
struct CharLook {
  bool bold = false, italic = false, underline = false, strike = false, sup = false, sub = false;
  QString style;  // colours, size and font as inline CSS
  QString href;

  bool Any() const { return bold || italic || underline || strike || sup || sub || !style.isEmpty() || !href.isEmpty(); }
};

CharLook LookOf(const QTextCharFormat& f, const BaseFont& base) {
  CharLook look;
  // DemiBold and any heavier weight count as bold.
  look.bold = f.fontWeight() >= QFont::DemiBold;
  look.italic = f.fontItalic();
  look.underline = f.fontUnderline();
  look.strike = f.fontStrikeOut();
  look.sup = f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
  look.sub = f.verticalAlignment() == QTextCharFormat::AlignSubScript;
  if (f.isAnchor()) look.href = f.anchorHref();
  if (HasBrush(f, QTextFormat::ForegroundBrush)) look.style += "color:" + f.foreground().color().name() + ";";
  if (HasBrush(f, QTextFormat::BackgroundBrush))
    look.style += "background-color:" + f.background().color().name() + ";";
  // A point size within 0.01 of the base size writes nothing, so body text never carries a
  // font-size.
  if (f.hasProperty(QTextFormat::FontPointSize) && qAbs(f.fontPointSize() - base.size) > 0.01)
    look.style += "font-size:" + Number(f.fontPointSize()) + "pt;";
  if (f.hasProperty(QTextFormat::FontSizeAdjustment)) {
    static const char* const kSizes[] = {"x-small", "small", "medium", "large", "x-large", "xx-large"};
    // The adjustment is clamped to -2..3 and indexes kSizes from x-small. For example, 1 gives
    // kSizes[3], "large", while 0 adds nothing.
    const int step = qBound(-2, f.intProperty(QTextFormat::FontSizeAdjustment), 3);
    if (step != 0) look.style += QString("font-size:") + kSizes[step + 2] + ";";
  }
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty() && !families.first().isEmpty() && families.first() != base.family) {
    QString family = families.first();
    // Quotes and semicolons are removed so that the family name cannot end the quoted CSS value or
    // the declaration early.
    family.remove(u'\'').remove(u';');
    look.style += "font-family:'" + family + "';";
  }
  return look;
}

bool BlockIsFormatted(const QTextBlock& block, const BaseFont& base) {
  const QTextBlockFormat bf = block.blockFormat();
  // Block-level features are checked first; the fragment scan runs only when none of them is
  // present.
  if (block.textList() || bf.headingLevel() > 0 || bf.indent() > 0 || bf.leftMargin() > 0 ||
      HasBrush(bf, QTextFormat::BackgroundBrush) || bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
    return true;
  if (bf.hasProperty(QTextFormat::BlockAlignment) && (bf.alignment() & kMovedAlignment)) return true;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextCharFormat f = it.fragment().charFormat();
    if (f.isImageFormat() || LookOf(f, base).Any()) return true;
  }
  return false;
}

class HtmlWriter {
 public:
  // The base font is measured once per writer and then used for every fragment's look.
  explicit HtmlWriter(const QTextDocument& document) : document_(document), base_(BaseFontOf(document)) {}

  void Line(const QString& text) { out_ += text + "\r\n"; }

  // The blocks and frames from it to the end of their frame.
  void Frame(QTextFrame::iterator it) {
    // A child frame closes any open lists first, because a list cannot run across a table or
    // frame. A frame that is not a table is flattened by writing its contents in place.
    for (; !it.atEnd(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        CloseLists();
        if (auto* table = qobject_cast<QTextTable*>(child))
          Table(*table);
        else
          Frame(child->begin());
      } else if (it.currentBlock().isValid()) {
        Block(it.currentBlock());
      }
    }
    // Lists still open at the end of a frame or table cell are closed, so each cell's HTML is
    // balanced on its own.
    CloseLists();
  }

  // A paragraph of plain text (the signature and footer lines).
  void PlainParagraph(const QString& text) {
    Blanks line;
    const QString content = Escaped(text, line);
    // An empty line still becomes a paragraph holding <br>, so the reader keeps the blank line.
    Line("<p style=\"margin:0\">" + (content.isEmpty() ? QString("<br>") : content) + "</p>");
  }

  std::string Result() const { return out_.toUtf8().toStdString(); }

 private:
  struct OpenList {
    // list identifies the QTextList, indent is its nesting level, and tag is the element, ul or
    // ol, that has to be closed.
    QTextList* list;
    int indent;
    QString tag;
  };

  void Table(QTextTable& table) {
    Line("<table style=\"border-collapse:collapse\">");
    // A cell spanning two columns at (0,0) also answers cellAt(0,1), reporting column 0, so the
    // check below writes only one td for it.
    for (int r = 0; r < table.rows(); ++r) {
      Line("<tr>");
      for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(r, c);
        if (cell.row() != r || cell.column() != c) continue;  // covered by a spanning cell
        QString spans;
        if (cell.rowSpan() > 1) spans += " rowspan=\"" + QString::number(cell.rowSpan()) + "\"";
        if (cell.columnSpan() > 1) spans += " colspan=\"" + QString::number(cell.columnSpan()) + "\"";
        Line("<td" + spans + " style=\"border:1px solid #999999;padding:2px 6px;vertical-align:top\">");
        // Each cell's content is written by the same frame walk as the body, so lists and nested
        // tables inside cells work alike.
        Frame(cell.begin());
        Line("</td>");
      }
      Line("</tr>");
    }
    Line("</table>");
  }

  void Block(const QTextBlock& block) {
    const QTextBlockFormat bf = block.blockFormat();
    // A horizontal rule replaces the block's content entirely and ends any open list.
    if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
      CloseLists();
      Line("<hr>");
      return;
    }
    QString content = Inline(block);
    if (content.isEmpty()) content = "<br>";  // an empty paragraph still takes its line
    QString style;
    // If several bits are set, center wins over justify, and justify wins over right.
    if (bf.hasProperty(QTextFormat::BlockAlignment) && (bf.alignment() & kMovedAlignment)) {
      const Qt::Alignment a = bf.alignment();
      style += (a & Qt::AlignHCenter) ? "text-align:center;" : (a & Qt::AlignJustify) ? "text-align:justify;"
                                                                                       : "text-align:right;";
    }
    if (HasBrush(bf, QTextFormat::BackgroundBrush))
      style += "background-color:" + bf.background().color().name() + ";";
    if (QTextList* list = block.textList()) {
      // The li is left open here; the next item of the list or CloseList writes its closing tag.
      ListItem(list);
      Line("<li" + StyleAttribute(style) + ">" + content);
      return;
    }
    CloseLists();
    // Margins as the editor shows them: none unless the paragraph has some.
    const double left = bf.leftMargin() + bf.indent() * document_.indentWidth();
    style = "margin:" + Number(bf.topMargin()) + "px " + Number(bf.rightMargin()) + "px " +
            Number(bf.bottomMargin()) + "px " + Number(left) + "px;" + style;
    const int level = bf.headingLevel();
    // Heading levels outside 1..6 fall back to an ordinary paragraph.
    const QString tag = level >= 1 && level <= 6 ? "h" + QString::number(level) : QString("p");
    Line("<" + tag + StyleAttribute(style) + ">" + content + "</" + tag + ">");
  }

  static QString StyleAttribute(const QString& style) {
    if (style.isEmpty()) return "";
    return " style=\"" + Attribute(style) + "\"";
  }

  QString Inline(const QTextBlock& block) {
    QString html;
    Blanks line;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat f = fragment.charFormat();
      // An image of the editor's is a file on this machine, which no reader
      // of the mail can see.
      if (!fragment.isValid() || f.isImageFormat()) continue;
      QString text = Escaped(fragment.text(), line);
      if (text.isEmpty()) continue;
      const CharLook look = LookOf(f, base_);
      // The wrapping order puts sup innermost and the link outermost. For example, bold italic
      // coloured link text gives <a><span><b><i>text</i></b></span></a>.
      if (look.sup) text = "<sup>" + text + "</sup>";
      if (look.sub) text = "<sub>" + text + "</sub>";
      if (look.strike) text = "<s>" + text + "</s>";
      if (look.underline) text = "<u>" + text + "</u>";
      if (look.italic) text = "<i>" + text + "</i>";
      if (look.bold) text = "<b>" + text + "</b>";
      if (!look.style.isEmpty()) text = "<span" + StyleAttribute(look.style) + ">" + text + "</span>";
      if (!look.href.isEmpty()) text = "<a href=\"" + Attribute(look.href) + "\">" + text + "</a>";
      html += text;
    }
    return html;
  }

  // Opens or continues the list of the next item: lists at the same or a
  // deeper level that the item does not belong to end first; a list deeper
  // than the one open goes inside its open item.
  void ListItem(QTextList* list) {
    const QTextListFormat lf = list->format();
    // For example, with a ul open at indent 1, an ol item at indent 1 closes the ul first, while
    // an item at indent 2 opens its list inside the ul's open li.
    const int indent = lf.indent();
    while (!lists_.empty() && lists_.back().list != list && lists_.back().indent >= indent) CloseList();
    // Another item of the list already open only ends the previous item.
    if (!lists_.empty() && lists_.back().list == list) {
      Line("</li>");
      return;
    }
    // Styles not matched below, the disc bullet among them, give a bulleted ul with a disc marker.
    QString type = "disc", tag = "ul";
    switch (lf.style()) {
      case QTextListFormat::ListCircle: type = "circle"; break;
      case QTextListFormat::ListSquare: type = "square"; break;
      case QTextListFormat::ListDecimal: type = "decimal", tag = "ol"; break;
      case QTextListFormat::ListLowerAlpha: type = "lower-alpha", tag = "ol"; break;
      case QTextListFormat::ListUpperAlpha: type = "upper-alpha", tag = "ol"; break;
      case QTextListFormat::ListLowerRoman: type = "lower-roman", tag = "ol"; break;
      case QTextListFormat::ListUpperRoman: type = "upper-roman", tag = "ol"; break;
      default: break;
    }
    Line("<" + tag + " style=\"list-style-type:" + type + ";margin-top:0;margin-bottom:0\">");
    lists_.push_back({list, indent, tag});
  }

  void CloseList() {
    // Closing a list also closes its last open item, which Block left open.
    Line("</li></" + lists_.back().tag + ">");
    lists_.pop_back();
  }
  void CloseLists() {
    while (!lists_.empty()) CloseList();
  }

  const QTextDocument& document_;
  const BaseFont base_;
  std::vector<OpenList> lists_;
  QString out_;
};

}  // namespace

bool HasFormatting(const QTextDocument& document) {
  // Tables and other frames count without any look at their text.
  if (!document.rootFrame()->childFrames().isEmpty()) return true;  // tables and other frames
  const BaseFont base = BaseFontOf(document);
  // The scan stops at the first formatted block, so a long plain text is read to its end only when
  // it has no formatting at all.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    if (BlockIsFormatted(block, base)) return true;
  return false;
}

std::string NewsletterHtml(const QTextDocument& document, const std::vector<std::string>& appended,
                           const std::string& subject) {
  HtmlWriter html(document);
  html.Line("<!DOCTYPE html>");
  html.Line("<html>");
  html.Line("<head>");
  html.Line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
  // The title has a Blanks state of its own, so the spaces in the subject do not affect the body's
  // first line.
  Blanks line;
  html.Line("<title>" + Escaped(DecodeText(subject), line) + "</title>");
  html.Line("</head>");
  html.Line("<body>");
  html.Frame(document.rootFrame()->begin());
  // Signature and footer follow the body as plain paragraphs, with none of the editor's
  // formatting.
  for (const auto& line : appended) html.PlainParagraph(DecodeText(line));
  html.Line("</body>");
  html.Line("</html>");
  return html.Result();
}

}  // namespace newsletter
