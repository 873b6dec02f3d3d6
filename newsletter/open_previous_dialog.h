// TForm3: picks one of the list's saved newsletters.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace newsletter {

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);

  QListWidget* ListBox1;  // "&Newsletters:"
  QPushButton* Button1;   // "&Cancel"
  QPushButton* Button2;   // "&Open"

  // Replaces the entries; "&Open" waits for a choice again.
  void SetDescriptions(const std::vector<std::string>& descriptions);
  // The chosen description, or "" when none is chosen.
  std::string Chosen() const;
};

}  // namespace newsletter
