// The subscribers of the selected list in the list box ListBox1: loading and
// storing the list's subscriber file, the list-wide commands (backup,
// restore, import), the one-entry dialogs (add, modify, delete, find) and
// the selection feedback of the menus.
#pragma once

#include <functional>
#include <string>

#include "lists/entries.h"

class QAction;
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

  // The entries shown, in their order.
  lists::Entries Entries() const;
  int Count() const;

  // A list selection's load: the list's file, normalised and rewritten.
  // A file that cannot be read is reported and kept; no edit replaces it
  // until a selection has read it.
  void Load(const std::string& list);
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

  // Selects the list again after an import (set by the window).
  std::function<void()> SelectListAgain;

  TAddUser& AddUser() { return *add_user_; }

 private:
  QListWidgetItem* SelectedItem() const;
  void Show(const lists::Entries& entries);
  void InsertSorted(const std::string& entry);
  void Store();  // the shown entries to the selected list's file
  std::string MembersFile(const std::string& list) const;
  void RefuseUnreadable(const std::string& list, const char* what) const;

  WindowContext& context_;
  Controls c_;
  TOpenDialog& file_dialog_;
  const settings::FieldHelp& help_;
  TAddUser* add_user_;
  TDeleteUser* delete_user_;
  TFindUser* find_user_;
  // The subscriber file that could not be read at the last list selection:
  // edits of it are refused so that an unreadable list is never replaced.
  std::string unreadable_members_;
};

}  // namespace newsletter
