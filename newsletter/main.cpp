#include <QApplication>

#include "newsletter/main_window.h"
#include "platform/qt/qt_pump.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Penwright");
  platform::InstallQtMessagePump();
  newsletter::TForm1 form;
  form.show();
  return app.exec();
}
