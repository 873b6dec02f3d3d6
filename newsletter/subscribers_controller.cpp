#include "newsletter/subscribers_controller.h"

#include <QAction>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include "lists/subscriber_file.h"
#include "newsletter/import_report.h"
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

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

SubscribersController::SubscribersController(WindowContext& context, const Controls& controls,
                                             TOpenDialog& file_dialog, const settings::FieldHelp& help)
    : context_(context),
      c_(controls),
      file_dialog_(file_dialog),
      help_(help),
      add_user_(new TAddUser(context.Window())),
      delete_user_(new TDeleteUser(context.Window())),
      find_user_(new TFindUser(context.Window())),
      watcher_(std::make_unique<QFileSystemWatcher>()) {
  // A rewrite replaces the file (a new file renamed over the old one), which
  // ends the watch on the file: the folder's watch sees the new one come.
  QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, watcher_.get(),
                   [this] { FileMayHaveChanged(); });
  QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
                   [this] { FileMayHaveChanged(); });
}

SubscribersController::~SubscribersController() = default;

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

QString SubscribersController::SelectedText() const {
  const QListWidgetItem* item = SelectedItem();
  return item ? item->text() : QString();
}

// The program's own changes of the list give no selection feedback of their
// own: only the user's selections do.
void SubscribersController::Show(const lists::Entries& entries, const QString& select) {
  const QSignalBlocker quiet(c_.ListBox1);
  c_.ListBox1->clear();
  for (const std::string& e : entries) c_.ListBox1->addItem(Q(e));
  if (select.isEmpty()) return;
  const auto found = c_.ListBox1->findItems(select, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (!found.isEmpty()) c_.ListBox1->setCurrentItem(found.first());
}

void SubscribersController::ShowCount() { context_.SetPanel(2, QString("Subscribers: %1").arg(Count())); }

void SubscribersController::ShowPosition() {
  const QListWidgetItem* item = SelectedItem();
  context_.SetPanel(2, QString("Subscribers: %1/%2")
                           .arg(item ? QString::number(c_.ListBox1->row(item) + 1) : QString("-"))
                           .arg(Count()));
}

std::string SubscribersController::MembersFile(const std::string& list) const {
  return datafolder::MembersFile(context_.settings.data_folder, list);
}

void SubscribersController::Watch(const std::string& path) {
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  shown_path_ = path;
  if (path.empty()) return;
  if (platform::DirectoryExists(FolderOf(path))) watcher_->addPath(Q(FolderOf(path)));
  if (platform::FileExists(path)) watcher_->addPath(Q(path));
}

void SubscribersController::Load(const std::string& list) {
  Show({});
  shown_list_ = list;
  const std::string path = MembersFile(list);
  Watch(platform::NativePath(path));
  try {
    Show(lists::TSubscriberFile(path).Load());
  } catch (const std::exception& e) {
    // The file is kept as it is; every edit reads it first, so none can
    // replace a list it could not read.
    ui::ReportError(context_.Window(), e);
  }
  UpdateEntryCommands();
}

void SubscribersController::Reload() {
  if (shown_path_.empty()) return;
  // A new file, or one renamed over the old, needs the watch again.
  if (platform::FileExists(shown_path_) && !watcher_->files().contains(Q(shown_path_)))
    watcher_->addPath(Q(shown_path_));
  const lists::Entries on_disk = lists::TSubscriberFile(shown_path_).Read();
  if (on_disk == Entries()) return;
  Show(on_disk, SelectedText());
  UpdateEntryCommands();
  ShowPosition();
}

bool SubscribersController::QuietReload() {
  try {
    Reload();
    return true;
  } catch (const std::exception&) {
    // Reported by the edit or send that needs the file; a change noticed on
    // disk is no command of the user's.
    return false;
  }
}

void SubscribersController::FileMayHaveChanged() {
  if (!held_) QuietReload();
}

void SubscribersController::HoldReloads(bool hold) {
  held_ = hold;
  if (!hold) QuietReload();
}

lists::Entries SubscribersController::EntriesForSend() {
  Reload();
  return Entries();
}

bool SubscribersController::Edit(const std::string& list, const EntriesEdit& edit, const QString& select) {
  // On screen first: when the file cannot be changed, the change stays on
  // screen beside the error.
  lists::Entries shown = Entries();
  if (edit(shown)) Show(shown, select);
  lists::TSubscriberFile file(MembersFile(list));
  bool changed = false;
  try {
    changed = ApplyToFile(file, edit);
  } catch (const platform::EInOutError& e) {
    throw platform::EInOutError("The subscriber file of the list \"" + list +
                                "\" could not be read or written, so it is as it was. " + e.Message());
  }
  // The file as it is now, with what the watcher program wrote meanwhile.
  Show(file.Read(), select);
  UpdateEntryCommands();
  return changed;
}

void SubscribersController::BackupCurrentList1Click() {
  const std::string list = context_.SelectedList();
  if (Count() == 0 || list.empty()) return;
  Reload();  // the backup holds the file as it is now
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
  Edit(list, ReplaceAll(entries), {});
  context_.SetPanel(3, "Subscribers restored");
  ShowCount();
}

void SubscribersController::Importintoselectedlist1Click() {
  const std::string list = context_.SelectedList();
  if (list.empty()) return;
  if (!file_dialog_.Execute(context_.Window())) return;
  const TImport import = CheckImport(platform::ReadFileBytes(file_dialog_.FileName.toStdString()));
  int added = 0;
  if (!import.addresses.empty()) {
    platform::CreateDir(datafolder::ListFolder(context_.settings.data_folder, list));  // usually there already
    lists::TSubscriberFile file(MembersFile(list));
    try {
      added = AppendNew(file, import.addresses);
    } catch (const platform::EInOutError& e) {
      throw platform::EInOutError("The subscriber file of the list \"" + list +
                                  "\" could not be read or written, so nothing was imported. " + e.Message());
    }
  }
  // The list as a selection leaves it: sorted, each subscriber once. The
  // newsletter being written stays as it is.
  Load(list);
  ShowCount();
  context_.SetPanel(3, QString("Imported %1 subscriber%2 into %3")
                           .arg(added)
                           .arg(added == 1 ? "" : "s")
                           .arg(QString::fromStdString(list)));
  ui::ShowMessage(context_.Window(), import.skipped.empty() ? ui::MessageKind::Information : ui::MessageKind::Warning,
                  "Import into selected list",
                  Q(ImportReport(list, added, static_cast<int>(import.addresses.size()) - added, import.skipped)));
}

void SubscribersController::AddSubscriber1Click() {
  const std::string list = context_.SelectedList();
  if (list.empty()) return;
  QuietReload();
  add_user_->SetModifying(false);
  add_user_->SetEntry("");
  add_user_->Edit1->setFocus();
  if (ui::ExecModal(*add_user_) == QDialog::Accepted) {
    Edit(list, InsertEntry(add_user_->Address()), SelectedText());
    context_.SetPanel(3, "Subscriber added");
  }
  ShowCount();
}

void SubscribersController::ModifySubscriber1Click() {
  const std::string list = context_.SelectedList();
  if (list.empty() || !SelectedItem()) return;
  QuietReload();
  if (!SelectedItem()) return;  // gone from the file meanwhile
  const QString old = SelectedText();
  add_user_->SetModifying(true);
  add_user_->SetEntry(old);
  add_user_->Edit1->setFocus();
  const bool accepted = ui::ExecModal(*add_user_) == QDialog::Accepted;
  add_user_->SetModifying(false);
  if (!accepted) return;
  const std::string address = add_user_->Address();
  if (!Edit(list, ReplaceEntry(old.toStdString(), address), Q(address)) && address != old.toStdString()) {
    ui::ShowMessage(context_.Window(), ui::MessageKind::Warning, "Modify Subscriber",
                    "\"" + old + "\" is no longer on the list, so nothing was changed.");
  }
}

void SubscribersController::DeleteSubscriber1Click() {
  if (!SelectedItem()) return;
  // After a refused list name the previous list's entries are still shown,
  // but there is no list to write them to.
  const std::string list = context_.SelectedList();
  if (list.empty()) return;
  QuietReload();
  if (!SelectedItem()) return;  // gone from the file meanwhile
  const QString entry = SelectedText();
  delete_user_->SetEntry(entry);
  if (ui::ExecModal(*delete_user_) == QDialog::Accepted) Edit(list, RemoveEntry(entry.toStdString()), {});
}

void SubscribersController::Find1Click() {
  c_.ListBox1->setFocus();
  if (ui::ExecModal(*find_user_) != QDialog::Accepted) return;
  const int found = LastMatch(Entries(), find_user_->Edit1->text().toStdString());
  if (found < 0) return;
  {
    const QSignalBlocker quiet(c_.ListBox1);
    QListWidgetItem* item = c_.ListBox1->item(found);
    c_.ListBox1->setCurrentItem(item);
    c_.ListBox1->scrollToItem(item, QAbstractItemView::PositionAtTop);
  }
  // The entry found counts as selected, as if the user had clicked it.
  ListBox1Click();
}

void SubscribersController::UpdateEntryCommands() {
  const bool selected = SelectedItem() != nullptr;
  c_.ModifySubscriber1->setEnabled(selected);
  c_.ModifySubscriber2->setEnabled(selected);
  // Delete is offered by the user's own selection only (ListBox1Click).
  if (!selected) {
    c_.DeleteSubscriber1->setEnabled(false);
    c_.DeleteSubscriber2->setVisible(false);
  }
}

void SubscribersController::ListBox1Click() {
  UpdateEntryCommands();
  const QListWidgetItem* item = SelectedItem();
  c_.DeleteSubscriber1->setEnabled(item != nullptr);
  c_.DeleteSubscriber2->setVisible(item != nullptr);
  context_.SetPanel(2, QString("Subscribers: %1/%2").arg(item ? c_.ListBox1->row(item) + 1 : 0).arg(Count()));
}

void SubscribersController::ListBox1Exit() {
  // Delete answers Ctrl+D, which must not take a subscriber away while the
  // user types elsewhere; Modify has no key and stays with the selection.
  c_.DeleteSubscriber1->setEnabled(false);
}

void SubscribersController::PopupMenu1Popup() {
  const QString entry = SelectedText();
  if (!SelectedItem()) {
    c_.DeleteSubscriber2->setVisible(false);
    return;
  }
  QString shown = entry;
  shown.replace('&', "&&");  // an "&" in an address is no menu accelerator
  c_.DeleteSubscriber2->setText("Delete: " + shown);
  c_.DeleteSubscriber2->setVisible(true);
}

void SubscribersController::ListBox1MouseMove() {
  if (!help_.InHelpMode()) c_.ListBox1->viewport()->setCursor(Qt::PointingHandCursor);
}

}  // namespace newsletter
