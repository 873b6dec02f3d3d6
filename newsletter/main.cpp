#include <QApplication>

#include "newsletter/main_window.h"
#include "platform/qt/qt_pump.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Penwright");
  platform::InstallQtMessagePump();
  // The one optional argument is a file to load into the editor.
  newsletter::TForm1 form(QApplication::arguments().mid(1));
  form.show();
  return app.exec();
}
