/*
 * Checks the editor's byte format in both directions. Saving a formatted QTextEdit gives rich-text
 * bytes that reload to the same text, the same bytes and the same formatting. Plain-text bytes
 * load as written, with only line endings and the character set normalised. A file that cannot be
 * read throws and leaves the editor as it was, and a Windows fixture loads as its text alone.
 */
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextEdit>

#include "newsletter/editor_document.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

using newsletter::LoadEditorBytes;
using newsletter::SaveEditorBytes;

TEST(EditorDocument, ASavedBodyReopensUnchanged) {
  QTextEdit editor;
  editor.setFontFamily("Courier");
  editor.setPlainText("Dear readers,\n\tnews from the garden: \xc3\xa9t\xc3\xa9 & <tags> stay text.\n\n");
  QTextCursor c(editor.document());
  // The selection runs from 5 to 12, so position 8, checked after reopening, lies inside the bold
  // red span.
  c.setPosition(5);
  c.setPosition(12, QTextCursor::KeepAnchor);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setForeground(Qt::red);
  c.mergeCharFormat(bold);
  std::string saved = SaveEditorBytes(editor);
  EXPECT_TRUE(newsletter::IsRichTextDocument(saved));

  QTextEdit reopened;
  LoadEditorBytes(reopened, saved);
  EXPECT_EQ(reopened.toPlainText(), editor.toPlainText());
  // Saving the reopened editor must give the same bytes, so one save and load cycle changes
  // nothing.
  EXPECT_EQ(SaveEditorBytes(reopened), saved);
  QTextCursor r(reopened.document());
  r.setPosition(8);
  EXPECT_EQ(r.charFormat().fontWeight(), QFont::Bold);
}

TEST(EditorDocument, PlainTextFilesLoadAsWritten) {
  struct Case {
    const char* name;
    std::string bytes;
    QString text;
  };
  // The NUL case builds its std::string with an explicit length of 12 so the embedded NUL is kept;
  // a plain literal would stop at it and never test the cut.
  for (const Case& c : {
           Case{"CR LF lines", "one\r\ntwo\r\n", "one\ntwo\n"},
           Case{"lone CR", "one\rtwo", "one\ntwo"},
           Case{"tags in plain text stay text", "<b>not bold</b>", "<b>not bold</b>"},
           Case{"8-bit text", "caf\xe9", QString::fromUtf8("caf\xc3\xa9")},
           Case{"UTF-8 text", "caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
           Case{"NUL ends the text", std::string("kept\0dropped", 12), "kept"},
       }) {
    SCOPED_TRACE(c.name);
    QTextEdit editor;
    LoadEditorBytes(editor, c.bytes);
    EXPECT_EQ(editor.toPlainText(), c.text);
  }
}

TEST(EditorDocument, AnUnreadableFileRaisesAndKeepsTheText) {
  QTextEdit editor;
  editor.setPlainText("keep me");
  // The editor must still hold its old text, so loading must fail before it touches the editor.
  EXPECT_THROW(newsletter::LoadEditorFile(editor, "/nonexistent/letter.nwl"), platform::EInOutError);
  EXPECT_EQ(editor.toPlainText(), "keep me");
}

TEST(EditorDocument, ANewsletterSavedOnWindowsLoadsAsItsTextWithoutRtfCodes) {
  QTextEdit editor;
  newsletter::LoadEditorFile(editor, std::string(PW_FIXTURES) + "/windows_richedit_newsletter.nwl");
  EXPECT_EQ(editor.toPlainText(), QString::fromUtf8("Dear readers,\nCaf\xc3\xa9 news \xe2\x80\x93 spring\t2004\n"
                                                    "Braces { and } and a backslash \\ stay.\n\xe2\x82\xac" "5 a month\n"));
}
