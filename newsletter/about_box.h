// The about box: product name and version, one "OK" button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace newsletter {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Comments = nullptr;
  QPushButton* OKButton = nullptr;
};

}  // namespace newsletter
