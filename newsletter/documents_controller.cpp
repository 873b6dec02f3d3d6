/*
 * Keeps the newsletter being edited in the window's controls: the subject line, the body editor,
 * and the attachment combo box with its count label. The body document's modified flag is the
 * state everything turns on: saving, opening, importing, clearing and loading a start file all
 * reset it, and ConfirmLeavingChanges reads it before New, Close or Exit replace the body. Saving
 * and opening go through a NewsletterStore built from the data folder and the selected list, using
 * the name dialog, the open dialog and the save-changes box that the constructor creates once and
 * every command reuses. Attachment edits rebuild the combo box from a path vector through
 * SetAttachments, so the count label follows.
 */
#include "newsletter/documents_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextEdit>

#include "newsletter/attachment_list.h"
#include "newsletter/editor_document.h"
#include "newsletter/name_dialog.h"
#include "newsletter/newsletter_store.h"
#include "newsletter/open_dialog.h"
#include "newsletter/open_previous_dialog.h"
#include "newsletter/window_context.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/string_list.h"
#include "settings/ui/field_help.h"
#include "ui/modal.h"

namespace newsletter {

namespace {

// Saving needs a list: without one the index key and the files would land
// beside the lists (an empty name would even make a phantom list "Saved").
void RequireList(const std::string& list) {
  if (list.empty()) throw platform::Exception("Choose a mailing list first: newsletters are saved with their list.");
}

}  // namespace

DocumentsController::DocumentsController(WindowContext& context, const Controls& controls,
                                         TOpenDialog& file_dialog, settings::FieldHelp& help)
    : context_(context),
      c_(controls),
      file_dialog_(file_dialog),
      help_(help),
      name_dialog_(new TForm2(context.Window())),
      open_dialog_(new TForm3(context.Window())),
      save_changes_(new QMessageBox(QMessageBox::Question, "Penwright",
                                    "The newsletter has changes that are not saved.",
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                    context.Window())) {
  save_changes_->setObjectName("SaveChanges");
  save_changes_->setInformativeText("Save them before going on? Discard loses them; Cancel keeps everything as it is.");
  // Enter saves by default, and Esc maps to Cancel, which ConfirmLeavingChanges treats as "stay".
  save_changes_->setDefaultButton(QMessageBox::Save);
  save_changes_->setEscapeButton(QMessageBox::Cancel);
}

const QTextDocument& DocumentsController::Document() const { return *c_.RichEdit1->document(); }

std::vector<std::string> DocumentsController::BodyLines() const {
  const QString text = c_.RichEdit1->toPlainText();
  std::vector<std::string> lines;
  // Lines appended to an empty body start at the top, as in the editor.
  if (text.isEmpty()) return lines;
  // Every newline splits and empty parts are kept, so "a\nb\n" gives the three lines "a", "b" and
  // "".
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

std::string DocumentsController::Subject() const { return c_.Edit1->text().toStdString(); }

std::vector<std::string> DocumentsController::Attachments() const {
  std::vector<std::string> out;
  // Paths come back in combo-box order, which is the order they are saved and sent in.
  for (int i = 0; i < c_.ComboBox1->count(); ++i) out.push_back(c_.ComboBox1->itemText(i).toStdString());
  return out;
}

void DocumentsController::SetAttachments(const std::vector<std::string>& paths) {
  c_.ComboBox1->clear();
  for (const auto& p : paths) c_.ComboBox1->addItem(QString::fromStdString(p));
  // With index -1 there is no current item, so currentText is empty until something is added.
  c_.ComboBox1->setCurrentIndex(paths.empty() ? -1 : 0);
  c_.Label10->setText(QString::fromStdString(AttachmentLabel(paths.size())));
}

void DocumentsController::ShowListHeader(const std::string& header_path) {
  // The body is cleared before the path is checked, so a list without a header leaves an empty
  // body.
  c_.RichEdit1->clear();
  if (header_path.empty()) return;
  // An unreadable header must not stop the selection half-way.
  ui::Guarded(context_.Window(), [&] {
    // When reading throws, setPlainText never runs and the body stays as cleared above.
    const auto lines = platform::TStringList::SplitLines(platform::ReadFileBytes(header_path));
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    c_.RichEdit1->setPlainText(text.join('\n'));
  });
}

void DocumentsController::ClearSubject() { c_.Edit1->clear(); }

void DocumentsController::ClearNewsletter() {
  c_.Edit1->clear();
  c_.RichEdit1->clear();
  // The flag is reset explicitly so the next New, Close or Exit does not ask about an empty
  // newsletter.
  c_.RichEdit1->document()->setModified(false);
  SetAttachments({});
}

bool DocumentsController::ConfirmLeavingChanges() {
  // An unmodified body lets the command go on without showing the box.
  if (!c_.RichEdit1->document()->isModified()) return true;
  switch (ui::ExecModal(*save_changes_)) {
    case QMessageBox::Save:
      // Cancelling the name dialog stays, as Cancel does; a failed save
      // raises, and the newsletter stays too.
      return SaveletterDone("Save As");
    case QMessageBox::Discard:
      return true;
    default:  // Cancel, Esc or the frame's close button
      return false;
  }
}

void DocumentsController::Open1Click() {
  if (!ConfirmLeavingChanges()) return;
  ClearNewsletter();
}

void DocumentsController::Close1Click() {
  if (!ConfirmLeavingChanges()) return;
  ClearNewsletter();
}

bool DocumentsController::ExitNewsletterStep() { return ConfirmLeavingChanges(); }

void DocumentsController::Save1Click() { Saveletter("Save"); }
void DocumentsController::SaveAs1Click() { Saveletter("Save As"); }

void DocumentsController::Saveletter(const QString& caption) { SaveletterDone(caption); }

bool DocumentsController::SaveletterDone(const QString& caption) {
  const std::string list = context_.SelectedList();
  // This throws before any dialog opens, and the exception also leaves ConfirmLeavingChanges, so
  // New and Close stop with the newsletter kept.
  RequireList(list);
  name_dialog_->setWindowTitle(caption);
  // The name is prefilled with the subject; Open2Click puts a reopened newsletter's name into the
  // subject, so saving it again offers the same name.
  name_dialog_->Edit1->setText(c_.Edit1->text());
  name_dialog_->Label2->hide();
  if (ui::ExecModal(*name_dialog_) != QDialog::Accepted) return false;
  NewsletterStore store(context_.settings.data_folder, list);
  // If Save throws, the modified flag and the status panel stay as they were.
  store.Save(name_dialog_->Edit1->text().toStdString(), SaveEditorBytes(*c_.RichEdit1), Attachments());
  c_.RichEdit1->document()->setModified(false);
  // The panel shows the name trimmed of outer blanks, while Save receives it as typed.
  context_.SetPanel(3, "Saved as \"" + name_dialog_->Edit1->text().trimmed() + "\"");
  return true;
}

void DocumentsController::Open2Click() {
  const std::string list = context_.SelectedList();
  // Unlike saving, opening without a list does nothing and reports nothing.
  if (list.empty()) return;
  NewsletterStore store(context_.settings.data_folder, list);
  open_dialog_->SetDescriptions(store.ListSaved());
  if (ui::ExecModal(*open_dialog_) != QDialog::Accepted) return;
  const std::string chosen = open_dialog_->Chosen();
  // Accepting the dialog with nothing selected is reported as an error rather than ignored.
  if (chosen.empty()) throw platform::EListError("Choose a newsletter in the list to open it.");
  // Read everything before changing anything, so a failure leaves the
  // window as it was.
  NewsletterStore::Opened opened = store.Open(chosen);
  LoadEditorBytes(*c_.RichEdit1, opened.body);
  c_.RichEdit1->document()->setModified(false);
  // Without an attachment list the attachments in the window stay.
  SetAttachments(opened.has_attachment_list ? opened.attachments : Attachments());
  c_.Edit1->setText(QString::fromStdString(chosen));
}

void DocumentsController::ImportNewsletter1Click() {
  // The shared file dialog gets this title and filter only for this call; both are restored before
  // the early return on cancel, so later uses see the defaults.
  file_dialog_.Title = "Import Text File";
  file_dialog_.Filter = "Text Files (*.txt)|*.txt";
  const bool chosen = file_dialog_.Execute(context_.Window());
  file_dialog_.Title = "Open";
  file_dialog_.Filter = TOpenDialog::kDefaultFilter;
  if (!chosen) return;
  LoadEditorFile(*c_.RichEdit1, file_dialog_.FileName.toStdString());
  // The imported text counts as unchanged, so Exit does not ask about it until it is edited.
  c_.RichEdit1->document()->setModified(false);
  context_.SetPanel(3, "Imported " + QFileInfo(file_dialog_.FileName).fileName());
}

void DocumentsController::AddAttachmentFromDialog() {
  const bool chosen = file_dialog_.Execute(context_.Window());
  // The name is copied before the clear below, which would otherwise empty it.
  const QString path = file_dialog_.FileName;
  file_dialog_.FileName.clear();
  if (!chosen) return;
  std::vector<std::string> paths = Attachments();
  paths.push_back(path.toStdString());
  SetAttachments(paths);
  // This overrides SetAttachments' choice of the first item: with two paths already listed, the
  // new one ends up at index 2 and is shown.
  c_.ComboBox1->setCurrentIndex(c_.ComboBox1->count() - 1);
}

void DocumentsController::Button1Click() {
  // In help mode a click shows the button's help text instead of acting.
  if (help_.InHelpMode()) {
    help_.CallHelp("attbut.dat");
    return;
  }
  file_dialog_.Title = "Add Attachment";
  AddAttachmentFromDialog();
}

void DocumentsController::ToolButton18Click() { AddAttachmentFromDialog(); }

void DocumentsController::Button2Click() {
  if (help_.InHelpMode()) {
    help_.CallHelp("delbut.dat");
    return;
  }
  std::vector<std::string> paths = Attachments();
  // The entry whose text matches the current item is removed; SetAttachments then makes the first
  // remaining entry current.
  RemoveAttachment(paths, c_.ComboBox1->currentText().toStdString());
  SetAttachments(paths);
}

void DocumentsController::LoadStartFile(const std::string& path) {
  // The start file counts as unchanged, so closing right away does not ask to save it.
  LoadEditorFile(*c_.RichEdit1, path);
  c_.RichEdit1->document()->setModified(false);
}

}  // namespace newsletter
