#include <QApplication>
#include <iostream>

#include "newsletter/main_window.h"
#include "platform/command_line.h"
#include "platform/qt/desktop_keyring.h"
#include "platform/qt/qt_pump.h"
#include "platform/shell.h"
#include "settings/first_start.h"
#include "ui/notices.h"

int main(int argc, char** argv) {
  // Answered before any window, so they work without a display.
  const platform::ProgramUsage usage{
      "penwright", "[FILE]",
      "Penwright writes newsletters and sends them to the subscribers of your mailing lists through\n"
      "an SMTP server.",
      "FILE  a text or rich-text file to load into the editor at start"};
  if (const auto status = platform::AnswerInfoOptions(argc, argv, usage, std::cout)) return *status;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Penwright");
  platform::InstallQtMessagePump();
  // A packaged install has not set up this user's data folder yet.
  // A store that cannot be opened is reported by the window itself.
  try {
    settings::PrepareDataFolder(settings::ShippedDataFolder(), platform::ProgramFolder());
  } catch (const std::exception&) {
  }
  // Passwords live in the desktop keyring when one answers.
  platform::InstallDesktopKeyring();
  // A send run that ends behind other windows is told by a desktop notice.
  ui::SetNoticeBackend(ui::MakeDesktopNoticeBackend("penwright"));
  // The one optional argument is a file to load into the editor.
  newsletter::TForm1 form(QApplication::arguments().mid(1));
  form.show();
  return app.exec();
}
