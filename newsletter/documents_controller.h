// The newsletter being edited: subject (Edit1), body (RichEdit1) and
// attachment list (ComboBox1 with its counter Label10), and the File
// commands that start, save, reopen and import a newsletter.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QTextDocument;
class QTextEdit;

namespace settings {
class FieldHelp;
}

namespace newsletter {

class TForm2;
class TForm3;
class TOpenDialog;
class WindowContext;

class DocumentsController {
 public:
  struct Controls {
    QLineEdit* Edit1;      // subject
    QTextEdit* RichEdit1;  // body
    QComboBox* ComboBox1;  // attachments
    QLabel* Label10;       // "Attachments (n):"
  };
  // Creates the name dialog and the open dialog on the context's window.
  DocumentsController(WindowContext& context, const Controls& controls, TOpenDialog& file_dialog,
                      settings::FieldHelp& help);

  // ---- What the send run takes ----
  // The body as plain lines; an empty editor has none.
  std::vector<std::string> BodyLines() const;
  // The editor's document, for the body's formatted form.
  const QTextDocument& Document() const;
  std::string Subject() const;
  // The paths of the attachment list, in order.
  std::vector<std::string> Attachments() const;
  void SetAttachments(const std::vector<std::string>& paths);

  // ---- What a list selection does to the newsletter ----
  // Empties the editor; then loads the header file when a path is given (an
  // unreadable one is reported and leaves the editor empty).
  void ShowListHeader(const std::string& header_path);
  void ClearSubject();

  // ---- Commands ----
  void Open1Click();  // "&New Newsletter"
  void Close1Click();
  void Save1Click();
  void SaveAs1Click();
  void Saveletter(const QString& caption);
  void Open2Click();  // "&Open Previous"
  void ImportNewsletter1Click();
  void Button1Click();        // "&Add Attachment"
  void Button2Click();        // "&Del Attachment"
  void ToolButton18Click();   // tool bar "Add attachment"
  // The file named on the command line, into the editor.
  void LoadStartFile(const std::string& path);
  // Exit's newsletter step (also closing the window by its frame): as New
  // and Close, asks about a modified newsletter. False when it must stay.
  bool ExitNewsletterStep();

 private:
  bool SaveletterDone(const QString& caption);  // false when nothing was saved
  // The one place New, Close and Exit ask about a modified newsletter:
  // Save (through Save As), Discard, or Cancel, which keeps everything. True
  // when the command may go on.
  bool ConfirmLeavingChanges();
  void ClearNewsletter();
  void AddAttachmentFromDialog();

  WindowContext& context_;
  Controls c_;
  TOpenDialog& file_dialog_;
  settings::FieldHelp& help_;
  TForm2* name_dialog_;
  TForm3* open_dialog_;
  QMessageBox* save_changes_;  // "SaveChanges": Save, Discard, Cancel
};

}  // namespace newsletter
