// The subscribers of the selected list in the list box ListBox1: the list
// shown as its file holds it, kept up to date while the file changes on disk
// (a file watcher, and a re-check before every edit and every send); the
// list-wide commands (backup, restore, import), the one-entry dialogs (add,
// modify, delete, find) and the selection feedback of the menus.
//
// Every edit is made to the file as it is on disk at that moment
// (subscriber_edits.h), never by writing the list shown back over it, so
// what the watcher program wrote meanwhile stays.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "lists/entries.h"
#include "newsletter/subscriber_edits.h"

class QAction;
class QFileSystemWatcher;
class QListWidget;
class QListWidgetItem;

namespace settings {
class FieldHelp;
}

namespace newsletter {

class TAddUser;
class TDeleteUser;
class TFindUser;
class TOpenDialog;
class WindowContext;

class SubscribersController {
 public:
  struct Controls {
    QListWidget* ListBox1;
    QAction* ModifySubscriber1;  // menu
    QAction* DeleteSubscriber1;  // menu
    QAction* ModifySubscriber2;  // popup
    QAction* DeleteSubscriber2;  // popup
  };
  // Creates the add, delete and find dialogs on the context's window.
  SubscribersController(WindowContext& context, const Controls& controls, TOpenDialog& file_dialog,
                        const settings::FieldHelp& help);
  ~SubscribersController();

  // The entries shown, in their order.
  lists::Entries Entries() const;
  int Count() const;
  // The list whose file is shown ("" before the first selection).
  const std::string& ShownList() const { return shown_list_; }

  // A list selection's load: the list's file, normalised and rewritten,
  // shown and watched. A file that cannot be read is reported and kept.
  void Load(const std::string& list);
  // Reads the shown list's file again and shows it when it differs from the
  // list shown, keeping the selected entry selected while it is there.
  // Raises when the file cannot be read.
  void Reload();
  // The entries a send goes to: the file as it is now.
  lists::Entries EntriesForSend();
  // While held (a send run), changes on disk wait; releasing re-checks.
  void HoldReloads(bool hold);
  // Panel 2 := "Subscribers: " + the number of entries.
  void ShowCount();

  // ---- Commands ----
  void BackupCurrentList1Click();
  void RestoreCurrentList1Click();
  void Importintoselectedlist1Click();
  void AddSubscriber1Click();
  void ModifySubscriber1Click();
  void DeleteSubscriber1Click();
  void Find1Click();

  // ---- Selection feedback ----
  void ListBox1Click();   // the user's selection changed
  void ListBox1Exit();    // the list box lost the focus
  void PopupMenu1Popup();
  void ListBox1MouseMove();

  TAddUser& AddUser() { return *add_user_; }

 private:
  QListWidgetItem* SelectedItem() const;
  QString SelectedText() const;  // "" when none
  // Shows the entries; the first entry equal to select is selected.
  void Show(const lists::Entries& entries, const QString& select = {});
  // The one place that says when Modify is offered: whenever an entry is
  // selected, in the menu and the popup. Delete and the popup's delete
  // entry go with a lost selection too.
  void UpdateEntryCommands();
  void ShowPosition();  // panel 2: "Subscribers: " + position "/" + count
  // One edit of the list's file, shown at once; the list then shows the
  // file. A file that cannot be read or written raises, and the edit stays
  // on screen only. Answers whether the file changed.
  bool Edit(const std::string& list, const EntriesEdit& edit, const QString& select);
  void Watch(const std::string& path);
  void FileMayHaveChanged();  // from the watcher
  bool QuietReload();         // false when the file could not be read
  std::string MembersFile(const std::string& list) const;

  WindowContext& context_;
  Controls c_;
  TOpenDialog& file_dialog_;
  const settings::FieldHelp& help_;
  TAddUser* add_user_;
  TDeleteUser* delete_user_;
  TFindUser* find_user_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  std::string shown_list_;
  std::string shown_path_;  // members.usr of the shown list, as on disk
  bool held_ = false;
};

}  // namespace newsletter
