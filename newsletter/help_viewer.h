// Twhat: shows one field-help text, read only, until "Ok, thanks".
#pragma once

#include <QDialog>
#include <string>

class QPushButton;
class QTextEdit;

namespace newsletter {

class Twhat : public QDialog {
  Q_OBJECT
 public:
  explicit Twhat(QWidget* parent = nullptr);

  QTextEdit* RichEdit1;
  QPushButton* Button1;  // "Ok, thanks"

  // Loads a help file (rich or plain text); EInOutError when it cannot be read.
  void LoadFile(const std::string& path);
};

}  // namespace newsletter
