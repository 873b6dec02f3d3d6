#include <QApplication>

#include "platform/qt/qt_pump.h"
#include "watcher/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("The Sifter");
  platform::InstallQtMessagePump();
  watcher::TForm1 form;
  form.show();
  return app.exec();
}
