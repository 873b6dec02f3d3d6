// The editor's document on disk. A body is saved in the editor's own rich
// text form (HTML as the editor writes it), which loads back unchanged. An
// RTF document (newsletters saved on Windows) loads as its text; any other
// file is taken as plain text, in UTF-8 or, failing that, in the 8-bit code
// page older lists and texts were written in.
#pragma once

#include <QString>
#include <string>

class QTextDocument;
class QTextEdit;

namespace newsletter {

// True when bytes hold a document in the editor's rich-text form.
bool IsRichTextDocument(const std::string& bytes);

// Bytes of a text file as text: UTF-8 when they are valid UTF-8, else Latin-1.
QString DecodeText(const std::string& bytes);

// Replaces the editor's content by the file's (rich or plain, as above).
void LoadEditorBytes(QTextEdit& editor, const std::string& bytes);
// The same for a document without an editor, as penwright-send loads a
// saved newsletter: the document holds what the editor would.
void LoadDocumentBytes(QTextDocument& document, const std::string& bytes);
// Reads path and loads it; EInOutError naming the file when it cannot be read.
void LoadEditorFile(QTextEdit& editor, const std::string& path);
// The editor's document in its saved form.
std::string SaveEditorBytes(const QTextEdit& editor);

}  // namespace newsletter
