// The three small modal dialogs that edit the subscribers one entry at a
// time: add (also used to modify), delete and find.
#pragma once

#include <QDialog>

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
  // The accept button: closes the dialog only when the text holds an "@".
  void AcceptClick();

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;  // "&Cancel"
  QPushButton* Button2 = nullptr;  // "&Add" / "&Modify"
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
