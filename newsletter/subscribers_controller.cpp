#include "newsletter/subscribers_controller.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include "lists/subscriber_file.h"
#include "newsletter/open_dialog.h"
#include "newsletter/shown_list.h"
#include "newsletter/subscriber_dialogs.h"
#include "newsletter/subscriber_import.h"
#include "newsletter/window_context.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/data_layout.h"
#include "settings/ui/field_help.h"
#include "ui/modal.h"

namespace newsletter {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

SubscribersController::SubscribersController(WindowContext& context, const Controls& controls,
                                             TOpenDialog& file_dialog, const settings::FieldHelp& help)
    : context_(context),
      c_(controls),
      file_dialog_(file_dialog),
      help_(help),
      add_user_(new TAddUser(context.Window())),
      delete_user_(new TDeleteUser(context.Window())),
      find_user_(new TFindUser(context.Window())) {}

lists::Entries SubscribersController::Entries() const {
  lists::Entries out;
  out.reserve(c_.ListBox1->count());
  for (int i = 0; i < c_.ListBox1->count(); ++i) out.push_back(c_.ListBox1->item(i)->text().toStdString());
  return out;
}

int SubscribersController::Count() const { return c_.ListBox1->count(); }

QListWidgetItem* SubscribersController::SelectedItem() const {
  QListWidgetItem* item = c_.ListBox1->currentItem();
  return item && item->isSelected() ? item : nullptr;
}

// The program's own changes of the list give no selection feedback: only
// the user's selections do.
void SubscribersController::Show(const lists::Entries& entries) {
  const QSignalBlocker quiet(c_.ListBox1);
  c_.ListBox1->clear();
  for (const std::string& e : entries) c_.ListBox1->addItem(Q(e));
}

void SubscribersController::InsertSorted(const std::string& entry) {
  const QSignalBlocker quiet(c_.ListBox1);
  c_.ListBox1->insertItem(static_cast<int>(SortedPosition(Entries(), entry)), Q(entry));
}

void SubscribersController::ShowCount() { context_.SetPanel(2, QString("Subscribers: %1").arg(Count())); }

std::string SubscribersController::MembersFile(const std::string& list) const {
  return datafolder::MembersFile(context_.settings.data_folder, list);
}

void SubscribersController::Load(const std::string& list) {
  Show({});
  unreadable_members_.clear();
  const std::string path = MembersFile(list);
  try {
    Show(lists::TSubscriberFile(path).Load());
  } catch (const std::exception& e) {
    // The file is kept as it is; until it can be read, no edit may replace it.
    unreadable_members_ = path;
    ui::ReportError(context_.Window(), e);
  }
}

void SubscribersController::RefuseUnreadable(const std::string& list, const char* what) const {
  if (!unreadable_members_.empty() && MembersFile(list) == unreadable_members_) {
    throw platform::EInOutError("The subscriber file of the list \"" + list + "\" could not be read, so " + what +
                                ". Make it readable and select the list again.");
  }
}

void SubscribersController::Store() {
  const std::string list = context_.SelectedList();
  RefuseUnreadable(list, "it is not replaced");
  lists::TSubscriberFile(MembersFile(list)).Store(Entries());
}

void SubscribersController::BackupCurrentList1Click() {
  const std::string list = context_.SelectedList();
  if (Count() == 0 || list.empty()) return;
  lists::WriteBackup(datafolder::BackupFile(context_.settings.data_folder, list), Entries());
  context_.SetPanel(3, "Subscribers backed up");
}

void SubscribersController::RestoreCurrentList1Click() {
  // Without a selected list there is no list to restore into.
  const std::string list = context_.SelectedList();
  if (list.empty()) return;
  lists::Entries entries;
  if (!lists::ReadBackup(datafolder::BackupFile(context_.settings.data_folder, list), entries)) {
    context_.SetPanel(3, "No backup file found");
    return;
  }
  Show(entries);
  context_.SetPanel(3, "Subscribers restored");
  Store();
  ShowCount();
}

void SubscribersController::Importintoselectedlist1Click() {
  const std::string list = context_.SelectedList();
  if (list.empty()) return;
  if (!file_dialog_.Execute(context_.Window())) return;
  RefuseUnreadable(list, "nothing is added to it");
  // Every line is read before anything is written: a bad line leaves the
  // list as it was rather than half imported.
  const lists::Entries addresses = ImportAddresses(platform::ReadFileBytes(file_dialog_.FileName.toStdString()));
  platform::CreateDir(datafolder::ListFolder(context_.settings.data_folder, list));  // usually there already
  lists::TSubscriberFile(MembersFile(list)).Append(addresses);
  // Selecting the list again sorts the new entries in and drops duplicates.
  if (SelectListAgain) SelectListAgain();
  ShowCount();
}

void SubscribersController::AddSubscriber1Click() {
  if (context_.SelectedList().empty()) return;
  add_user_->SetModifying(false);
  add_user_->Edit1->clear();
  add_user_->Edit1->setFocus();
  if (ui::ExecModal(*add_user_) == QDialog::Accepted) {
    InsertSorted(platform::TrimBlanks(add_user_->Edit1->text().toStdString()));
    context_.SetPanel(3, "Subscriber added");
  }
  Store();
  ShowCount();
}

void SubscribersController::ModifySubscriber1Click() {
  QListWidgetItem* item = SelectedItem();
  if (context_.SelectedList().empty() || !item) return;
  add_user_->SetModifying(true);
  add_user_->Edit1->setText(item->text());
  add_user_->Edit1->setFocus();
  const bool accepted = ui::ExecModal(*add_user_) == QDialog::Accepted;
  if (accepted) item->setText(Q(platform::TrimBlanks(add_user_->Edit1->text().toStdString())));
  add_user_->SetModifying(false);
  Store();
}

void SubscribersController::DeleteSubscriber1Click() {
  QListWidgetItem* item = SelectedItem();
  if (!item) return;
  // After a refused list name the previous list's entries are still shown,
  // but there is no list to write them to.
  if (context_.SelectedList().empty()) return;
  delete_user_->SetEntry(item->text());
  if (ui::ExecModal(*delete_user_) == QDialog::Accepted) {
    const QSignalBlocker quiet(c_.ListBox1);
    delete c_.ListBox1->takeItem(c_.ListBox1->row(item));
  }
  Store();
}

void SubscribersController::Find1Click() {
  c_.ListBox1->setFocus();
  if (ui::ExecModal(*find_user_) != QDialog::Accepted) return;
  const int found = LastMatch(Entries(), find_user_->Edit1->text().toStdString());
  if (found < 0) return;
  const QSignalBlocker quiet(c_.ListBox1);
  QListWidgetItem* item = c_.ListBox1->item(found);
  c_.ListBox1->setCurrentItem(item);
  c_.ListBox1->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void SubscribersController::ListBox1Click() {
  QListWidgetItem* item = SelectedItem();
  const bool selected = item != nullptr;
  c_.DeleteSubscriber1->setEnabled(selected);
  c_.ModifySubscriber1->setEnabled(selected);
  c_.ModifySubscriber2->setEnabled(selected);
  c_.DeleteSubscriber2->setVisible(selected);
  context_.SetPanel(2, QString("Subscribers: %1/%2").arg(selected ? c_.ListBox1->row(item) + 1 : 0).arg(Count()));
}

void SubscribersController::ListBox1Exit() {
  c_.DeleteSubscriber1->setEnabled(false);
  c_.ModifySubscriber1->setEnabled(false);
  c_.ModifySubscriber2->setEnabled(false);
}

void SubscribersController::PopupMenu1Popup() {
  QListWidgetItem* item = SelectedItem();
  if (!item) {
    c_.DeleteSubscriber2->setVisible(false);
    return;
  }
  QString shown = item->text();
  shown.replace('&', "&&");  // an "&" in an address is no menu accelerator
  c_.DeleteSubscriber2->setText("Delete: " + shown);
  c_.DeleteSubscriber2->setVisible(true);
}

void SubscribersController::ListBox1MouseMove() {
  if (!help_.InHelpMode()) c_.ListBox1->viewport()->setCursor(Qt::PointingHandCursor);
}

}  // namespace newsletter
