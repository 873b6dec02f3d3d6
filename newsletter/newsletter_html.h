// The editor's document as the HTML form of a newsletter: clean,
// self-contained HTML that mail clients render (no style sheet, no classes,
// only tags and inline styles), made without a window.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QTextDocument;

namespace newsletter {

// True when the document holds something its plain text loses: bold,
// italics, underline, strike-out, raised or lowered text, colours, a font or
// size other than the body text's (the one most characters have), links,
// images, lists, headings, alignment, indentation, rules or tables. A saved
// plain newsletter reloads with its font written on every fragment, which
// may not be this machine's default font: that is no formatting.
bool HasFormatting(const QTextDocument& document);

// A whole HTML document in UTF-8 with CR LF line ends: the subject as its
// title, the document's blocks, then each appended line (the signature and
// the unsubscribe footer, bytes as the plain text has them, UTF-8 or else
// Latin-1) as a paragraph of its own. Text has & < > " escaped, a line break
// inside a paragraph becomes <br>, and blanks a reader would drop (a run of
// them, one at the start of a line) are kept with &nbsp;, a tab as four.
std::string NewsletterHtml(const QTextDocument& document, const std::vector<std::string>& appended,
                           const std::string& subject);

}  // namespace newsletter
