// The subscribers of the selected list in ListBox1: loading and storing the
// subscriber file, the list-wide commands (backup, restore) and the
// one-entry dialogs (add, modify, delete, find) with their selection feedback.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>

#include "lists/subscriber_file.h"
#include "newsletter/main_window.h"
#include "newsletter/subscriber_dialogs.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "settings/data_layout.h"
#include "ui/modal.h"

namespace newsletter {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

std::string TForm1::MembersFile(const std::string& list) const {
  return datafolder::MembersFile(data_folder_, list);
}

void TForm1::SetSubscribers(const std::vector<std::string>& entries) {
  const QSignalBlocker quiet(ListBox1);
  ListBox1->clear();
  for (const std::string& e : entries) ListBox1->addItem(Q(e));
}

void TForm1::AddSubscriberSorted(const std::string& entry) {
  const QSignalBlocker quiet(ListBox1);
  // The list box is sorted: the entry goes after every entry that does not
  // sort after it (so an equal entry is shown twice, side by side).
  int at = ListBox1->count();
  for (int i = 0; i < ListBox1->count(); ++i) {
    if (platform::CompareTextLocale(ListBox1->item(i)->text().toStdString(), entry) > 0) {
      at = i;
      break;
    }
  }
  ListBox1->insertItem(at, Q(entry));
}

void TForm1::ShowSubscriberCount() { SetPanel(2, QString("Subscribers: %1").arg(ListBox1->count())); }

void TForm1::LoadSubscriberFile(const std::string& list) {
  SetSubscribers({});
  unreadable_members_.clear();
  const std::string path = MembersFile(list);
  try {
    SetSubscribers(lists::TSubscriberFile(path).Load());
  } catch (const std::exception& e) {
    // The file is kept as it is; until it can be read, no edit may replace it.
    unreadable_members_ = path;
    ui::ReportError(this, e);
  }
}

void TForm1::StoreSubscribers(const std::string& list) {
  const std::string path = MembersFile(list);
  if (!unreadable_members_.empty() && path == unreadable_members_) {
    throw platform::EInOutError("The subscriber file of the list \"" + list +
                                "\" could not be read, so it is not replaced. Make it readable and "
                                "select the list again.");
  }
  lists::TSubscriberFile(path).Store(Subscribers());
}

void TForm1::BackupCurrentList1Click() {
  if (ListBox1->count() == 0 || SelectedList().empty()) return;
  lists::WriteBackup(datafolder::BackupFile(data_folder_, SelectedList()), Subscribers());
  SetPanel(3, "Subscribers backed up");
}

void TForm1::RestoreCurrentList1Click() {
  // Without a selected list there is no list to restore into.
  if (SelectedList().empty()) return;
  lists::Entries entries;
  if (!lists::ReadBackup(datafolder::BackupFile(data_folder_, SelectedList()), entries)) {
    SetPanel(3, "No backup file found");
    return;
  }
  SetSubscribers(entries);
  SetPanel(3, "Subscribers restored");
  StoreSubscribers(SelectedList());
  ShowSubscriberCount();
}

void TForm1::AddSubscriber1Click() {
  if (SelectedList().empty()) return;
  AddUser->SetModifying(false);
  AddUser->Edit1->clear();
  AddUser->Edit1->setFocus();
  if (ui::ExecModal(*AddUser) == QDialog::Accepted) {
    AddSubscriberSorted(platform::TrimBlanks(AddUser->Edit1->text().toStdString()));
    SetPanel(3, "Subscriber added");
  }
  StoreSubscribers(SelectedList());
  ShowSubscriberCount();
}

void TForm1::ModifySubscriber1Click() {
  QListWidgetItem* item = ListBox1->currentItem();
  if (SelectedList().empty() || !item || !item->isSelected()) return;
  AddUser->SetModifying(true);
  AddUser->Edit1->setText(item->text());
  AddUser->Edit1->setFocus();
  const bool accepted = ui::ExecModal(*AddUser) == QDialog::Accepted;
  if (accepted) item->setText(Q(platform::TrimBlanks(AddUser->Edit1->text().toStdString())));
  AddUser->SetModifying(false);
  StoreSubscribers(SelectedList());
}

void TForm1::DeleteSubscriber1Click() {
  QListWidgetItem* item = ListBox1->currentItem();
  if (!item || !item->isSelected()) return;
  // After a refused list name the previous list's entries are still shown,
  // but there is no list to write them to.
  if (SelectedList().empty()) return;
  DeleteUser->SetEntry(item->text());
  if (ui::ExecModal(*DeleteUser) == QDialog::Accepted) {
    const QSignalBlocker quiet(ListBox1);
    delete ListBox1->takeItem(ListBox1->row(item));
  }
  StoreSubscribers(SelectedList());
}

void TForm1::Find1Click() {
  ListBox1->setFocus();
  if (ui::ExecModal(*FindUser) != QDialog::Accepted) return;
  const QString wanted = FindUser->Edit1->text();
  const QSignalBlocker quiet(ListBox1);
  for (int i = 0; i < ListBox1->count(); ++i) {
    QListWidgetItem* item = ListBox1->item(i);
    const QString& text = item->text();
    // An empty search text only finds empty entries.
    const bool match = text == wanted || (!wanted.isEmpty() && text.contains(wanted, Qt::CaseSensitive));
    if (!match) continue;
    ListBox1->setCurrentItem(item);
    ListBox1->scrollToItem(item, QAbstractItemView::PositionAtTop);
  }
}

void TForm1::ListBox1Click() {
  QListWidgetItem* item = ListBox1->currentItem();
  const bool selected = item && item->isSelected();
  DeleteSubscriber1->setEnabled(selected);
  ModifySubscriber1->setEnabled(selected);
  ModifySubscriber2->setEnabled(selected);
  DeleteSubscriber2->setVisible(selected);
  SetPanel(2, QString("Subscribers: %1/%2").arg(selected ? ListBox1->row(item) + 1 : 0).arg(ListBox1->count()));
}

void TForm1::ListBox1Exit() {
  DeleteSubscriber1->setEnabled(false);
  ModifySubscriber1->setEnabled(false);
  ModifySubscriber2->setEnabled(false);
}

void TForm1::PopupMenu1Popup() {
  QListWidgetItem* item = ListBox1->currentItem();
  if (!item || !item->isSelected()) {
    DeleteSubscriber2->setVisible(false);
    return;
  }
  QString shown = item->text();
  shown.replace('&', "&&");  // an "&" in an address is no menu accelerator
  DeleteSubscriber2->setText("Delete: " + shown);
  DeleteSubscriber2->setVisible(true);
}

void TForm1::ListBox1MouseMove() {
  if (!InHelpMode()) ListBox1->viewport()->setCursor(Qt::PointingHandCursor);
}

}  // namespace newsletter
