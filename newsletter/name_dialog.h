// TForm2: asks for the description a newsletter is saved under.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace newsletter {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLineEdit* Edit1;      // "&Description:"
  QPushButton* Button1;  // "&Save"
  QPushButton* Button2;  // "&Cancel"
  QLabel* Label2;        // why a name was refused

  // The description without surrounding blanks.
  std::string Description() const;

 public slots:
  void accept() override;
};

}  // namespace newsletter
