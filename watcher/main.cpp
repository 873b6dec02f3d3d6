#include <QApplication>

#include "platform/qt/qt_pump.h"
#include "watcher/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("The Sifter");
  // Hidden in the notification area the program has no visible window, and
  // closing a dialog must not end it: only the Close command does.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::InstallQtMessagePump();
  watcher::TForm1 form;
  form.ShowAtStart();
  return app.exec();
}
