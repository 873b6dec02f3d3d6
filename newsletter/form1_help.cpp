// Field help: the help button, the help cursor and the short help texts.
#include <QListWidget>

#include "newsletter/main_window.h"

namespace newsletter {

void TForm1::createhelp() {}
void TForm1::callhelp(const std::string& file) {}

void TForm1::endhelp() {
  unsetCursor();
  ListBox1->viewport()->setCursor(Qt::PointingHandCursor);
}

void TForm1::FormClick() {}

bool TForm1::InHelpMode() const { return cursor().shape() == Qt::WhatsThisCursor; }

}  // namespace newsletter
