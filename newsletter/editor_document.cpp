#include "newsletter/editor_document.h"

#include "newsletter/rtf_text.h"

#include <QStringDecoder>
#include <QTextDocument>
#include <QTextEdit>

#include "platform/files.h"
#include "platform/text.h"

namespace newsletter {

bool IsRichTextDocument(const std::string& bytes) {
  // Only the editor's own output counts: a plain-text newsletter that merely
  // mentions a tag must load as the text the user wrote.
  size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  std::string head = platform::LowerCaseAscii(bytes.substr(start, 20));
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

QString DecodeText(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

namespace {
// A file's bytes as the text a document loads: the editor's rich-text form,
// or else plain text.
struct DocumentText {
  bool rich = false;
  QString text;
};

DocumentText ReadDocumentBytes(const std::string& bytes) {
  // A NUL ends a text file's text, as for every other text file here.
  std::string text = bytes.substr(0, bytes.find('\0'));
  if (IsRichTextDocument(text)) return {true, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))};
  if (IsRtfDocument(text)) {
    // Saved by an earlier Windows version: its text comes back, its fonts
    // and colours do not.
    std::string plain = RtfToText(text);
    return {false, QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()))};
  }
  return {false, DecodeText(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'))};
}
}  // namespace

void LoadEditorBytes(QTextEdit& editor, const std::string& bytes) {
  const DocumentText loaded = ReadDocumentBytes(bytes);
  if (loaded.rich) editor.setHtml(loaded.text);
  else editor.setPlainText(loaded.text);
}

void LoadDocumentBytes(QTextDocument& document, const std::string& bytes) {
  const DocumentText loaded = ReadDocumentBytes(bytes);
  if (loaded.rich) document.setHtml(loaded.text);
  else document.setPlainText(loaded.text);
}

void LoadEditorFile(QTextEdit& editor, const std::string& path) {
  LoadEditorBytes(editor, platform::ReadFileBytes(path));
}

std::string SaveEditorBytes(const QTextEdit& editor) {
  return editor.document()->toHtml().toStdString();
}

}  // namespace newsletter
