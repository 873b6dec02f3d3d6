#include "newsletter/open_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace newsletter {

namespace {
TOpenDialog::Hook& TheHook() {
  static TOpenDialog::Hook hook;
  return hook;
}
}  // namespace

void TOpenDialog::SetHook(Hook hook) { TheHook() = std::move(hook); }

QString TOpenDialog::QtFilter(const QString& filter) {
  // The stored form pairs a description with its pattern; the description
  // already shows the pattern, so Qt only needs the descriptions.
  QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i < parts.size(); i += 2) out << parts[i];
  return out.join(";;");
}

bool TOpenDialog::Execute(QWidget* owner) {
  QString chosen;
  if (TheHook()) {
    chosen = TheHook()(*this);
  } else {
    chosen = QFileDialog::getOpenFileName(owner, Title, FileName, QtFilter(Filter));
  }
  if (chosen.isEmpty()) return false;
  FileName = chosen;
  return true;
}

}  // namespace newsletter
