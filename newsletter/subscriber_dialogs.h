// The three small modal dialogs that edit the subscribers one entry at a
// time: add (also used to modify), delete and find.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace newsletter {

class TAddUser : public QDialog {
  Q_OBJECT
 public:
  explicit TAddUser(QWidget* parent = nullptr);
  // Switches between the add and the modify wording.
  void SetModifying(bool modifying);
  // Shows the entry (empty for an add) with no complaint.
  void SetEntry(const QString& entry);
  // The accept button: closes the dialog only when the text is one mailbox
  // (mail::CheckMailbox); otherwise says below the field what is wrong with it.
  void AcceptClick();
  // The mailbox accepted, without the name and blanks around it.
  const std::string& Address() const { return address_; }

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label2 = nullptr;        // why the entry was refused
  QPushButton* Button1 = nullptr;  // "&Cancel"
  QPushButton* Button2 = nullptr;  // "&Add" / "&Modify"

 private:
  std::string address_;
};

class TDeleteUser : public QDialog {
  Q_OBJECT
 public:
  explicit TDeleteUser(QWidget* parent = nullptr);
  void SetEntry(const QString& entry);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;        // the entry, centred
  QPushButton* Button1 = nullptr;  // "&No"
  QPushButton* Button2 = nullptr;  // "&Yes"
};

class TFindUser : public QDialog {
  Q_OBJECT
 public:
  explicit TFindUser(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;      // keeps its text from one search to the next
  QPushButton* Button1 = nullptr;  // "&Cancel"
  QPushButton* Button2 = nullptr;  // "&Find"
};

}  // namespace newsletter
