#include <QApplication>
#include <iostream>

#include "platform/command_line.h"
#include "platform/qt/desktop_keyring.h"
#include "platform/qt/qt_pump.h"
#include "platform/shell.h"
#include "settings/first_start.h"
#include "ui/notices.h"
#include "watcher/main_window.h"

int main(int argc, char** argv) {
  // Answered before any window, so they work without a display.
  const platform::ProgramUsage usage{
      "sifter", "",
      "The Sifter watches a POP3 mailbox for subscribe and unsubscribe requests to your mailing\n"
      "lists, changes the lists and answers the senders.",
      "Log: sifter.log in the data folder."};
  if (const auto status = platform::AnswerInfoOptions(argc, argv, usage, std::cout)) return *status;

  QApplication app(argc, argv);
  QApplication::setApplicationName("The Sifter");
  // Hidden in the notification area the program has no visible window, and
  // closing a dialog must not end it: only the Close command does.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::InstallQtMessagePump();
  // A packaged install has not set up this user's data folder yet.
  // A store that cannot be opened is reported by the window itself.
  try {
    settings::PrepareDataFolder(settings::ShippedDataFolder(), platform::ProgramFolder());
  } catch (const std::exception&) {
  }
  // Passwords live in the desktop keyring when one answers.
  platform::InstallDesktopKeyring();
  watcher::TForm1 form;
  // Notices go to the desktop's notification service, else to the tray
  // icon's message.
  ui::SetNoticeBackend(
      ui::MakeDesktopNoticeBackend("sifter", [&form](const ui::Notice& n) { return form.ShowTrayMessage(n); }));
  form.ShowAtStart();
  return app.exec();
}
