// Newsletter documents: new, close, save, save as, open previous, import,
// and the attachment list.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include "newsletter/attachment_list.h"
#include "newsletter/editor_document.h"
#include "newsletter/help_viewer.h"
#include "newsletter/main_window.h"
#include "newsletter/mailer.h"
#include "newsletter/name_dialog.h"
#include "newsletter/newsletter_store.h"
#include "newsletter/open_dialog.h"
#include "newsletter/open_previous_dialog.h"
#include "newsletter/progress_window.h"
#include "platform/exceptions.h"
#include "ui/modal.h"

namespace newsletter {

namespace {

// Saving needs a list: without one the index key and the files would land
// beside the lists (an empty name would even make a phantom list "Saved").
void RequireList(const std::string& list) {
  if (list.empty()) throw platform::Exception("Choose a mailing list first: newsletters are saved with their list.");
}

}  // namespace

void TForm1::CreateDocumentWindows() {
  Form2 = new TForm2(this);
  Form3 = new TForm3(this);
  what = new Twhat(this);
  Progform = new TProgform(this);
  Progform->OnStop = [this](QObject*) {
    if (Mailer1) Mailer1->Cancel();
  };
  InstallFieldHelp();
  InstallMailer(MakeSmtpMailer());
}

std::vector<std::string> TForm1::Attachments() const {
  std::vector<std::string> out;
  for (int i = 0; i < ComboBox1->count(); ++i) out.push_back(ComboBox1->itemText(i).toStdString());
  return out;
}

void TForm1::SetAttachments(const std::vector<std::string>& paths) {
  ComboBox1->clear();
  for (const auto& p : paths) ComboBox1->addItem(QString::fromStdString(p));
  ComboBox1->setCurrentIndex(paths.empty() ? -1 : 0);
  Label10->setText(QString::fromStdString(AttachmentLabel(paths.size())));
}

void TForm1::ClearNewsletter() {
  Edit1->clear();
  RichEdit1->clear();
  RichEdit1->document()->setModified(false);
  SetAttachments({});
}

// A modified text is offered to Save As first. Cancelling the name dialog
// lets the command go on (that is how a text is discarded); a failed save
// stops it, so the text is never lost to a failure.
bool TForm1::OfferSaveIfModified() {
  if (RichEdit1->document()->isModified()) Saveletter("Save As");
  return true;
}

void TForm1::Open1Click() {
  if (!OfferSaveIfModified()) return;
  ClearNewsletter();
}

void TForm1::Close1Click() {
  if (!OfferSaveIfModified()) return;
  ClearNewsletter();
}

bool TForm1::ExitNewsletterStep() {
  if (RichEdit1->document()->isModified()) Open1Click();
  return true;
}

void TForm1::Save1Click() { Saveletter("Save"); }
void TForm1::SaveAs1Click() { Saveletter("Save As"); }

void TForm1::Saveletter(const QString& caption) { SaveletterDone(caption); }

bool TForm1::SaveletterDone(const QString& caption) {
  const std::string list = SelectedList();
  RequireList(list);
  Form2->setWindowTitle(caption);
  Form2->Edit1->setText(Edit1->text());
  Form2->Label2->hide();
  if (ui::ExecModal(*Form2) != QDialog::Accepted) return false;
  NewsletterStore store(data_folder_, list);
  store.Save(Form2->Edit1->text().toStdString(), SaveEditorBytes(*RichEdit1), Attachments());
  RichEdit1->document()->setModified(false);
  return true;
}

void TForm1::Open2Click() {
  const std::string list = SelectedList();
  if (list.empty()) return;
  NewsletterStore store(data_folder_, list);
  Form3->SetDescriptions(store.ListSaved());
  if (ui::ExecModal(*Form3) != QDialog::Accepted) return;
  const std::string chosen = Form3->Chosen();
  if (chosen.empty()) throw platform::EListError("Choose a newsletter in the list to open it.");
  // Read everything before changing anything, so a failure leaves the
  // window as it was.
  NewsletterStore::Opened opened = store.Open(chosen);
  LoadEditorBytes(*RichEdit1, opened.body);
  RichEdit1->document()->setModified(false);
  // Without an attachment list the attachments in the window stay.
  SetAttachments(opened.has_attachment_list ? opened.attachments : Attachments());
  Edit1->setText(QString::fromStdString(chosen));
}

void TForm1::ImportNewsletter1Click() {
  OpenDialog1->Title = "Import Text File";
  OpenDialog1->Filter = "Text Files (*.txt)|*.txt";
  bool chosen = OpenDialog1->Execute(this);
  OpenDialog1->Title = "Open";
  OpenDialog1->Filter = TOpenDialog::kDefaultFilter;
  if (!chosen) return;
  LoadEditorFile(*RichEdit1, OpenDialog1->FileName.toStdString());
  RichEdit1->document()->setModified(false);
}

void TForm1::AddAttachmentFromDialog() {
  bool chosen = OpenDialog1->Execute(this);
  QString path = OpenDialog1->FileName;
  OpenDialog1->FileName.clear();
  if (!chosen) return;
  std::vector<std::string> paths = Attachments();
  paths.push_back(path.toStdString());
  SetAttachments(paths);
  ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
}

void TForm1::Button1Click() {
  if (InHelpMode()) {
    callhelp("attbut.dat");
    return;
  }
  OpenDialog1->Title = "Add Attachment";
  AddAttachmentFromDialog();
}

void TForm1::ToolButton18Click() { AddAttachmentFromDialog(); }

void TForm1::Button2Click() {
  if (InHelpMode()) {
    callhelp("delbut.dat");
    return;
  }
  std::vector<std::string> paths = Attachments();
  RemoveAttachment(paths, ComboBox1->currentText().toStdString());
  SetAttachments(paths);
}

void TForm1::LoadStartFile(const std::string& path) {
  LoadEditorFile(*RichEdit1, path);
  RichEdit1->document()->setModified(false);
}

}  // namespace newsletter
