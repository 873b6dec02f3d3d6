#include <QApplication>
#include <QCoreApplication>
#include <cstring>
#include <iostream>

#include "platform/command_line.h"
#include "platform/qt/desktop_keyring.h"
#include "platform/pump.h"
#include "platform/qt/qt_pump.h"
#include "platform/shell.h"
#include "settings/first_start.h"
#include "ui/notices.h"
#include "watcher/headless.h"
#include "watcher/main_window.h"

namespace {

enum class Mode { Window, Once, Headless, Unknown };  // Unknown: both modes asked for

// Other arguments are left to Qt, as before these modes existed.
Mode ModeOf(int argc, char** argv) {
  Mode mode = Mode::Window;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    const Mode asked = std::strcmp(argv[i], "--once") == 0       ? Mode::Once
                       : std::strcmp(argv[i], "--headless") == 0 ? Mode::Headless
                                                                 : Mode::Window;
    if (asked == Mode::Window) continue;
    if (mode != Mode::Window && mode != asked) return Mode::Unknown;
    mode = asked;
  }
  return mode;
}

// No window and no display: the settings store, the data folder, the mail
// connections and the keyring (where one answers) are all it needs.
int RunWithoutWindow(int argc, char** argv, Mode mode) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("The Sifter");
  platform::InstallDesktopKeyring();
  watcher::InstallStopSignals();
  watcher::THeadlessWatcher watcher(std::cerr);
  // No window waits for events; the keyring runs its own event loop. The
  // pump only lets a stop cancel a read of the mailbox.
  platform::SetMessagePump([&watcher] { watcher.Pump(); });
  const int status = mode == Mode::Once ? watcher.RunOnce() : watcher.RunService();
  platform::SetMessagePump(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window, so they work without a display.
  const platform::ProgramUsage usage{
      "sifter", "[--once | --headless]",
      "The Sifter watches a POP3 mailbox for subscribe and unsubscribe requests to your mailing\n"
      "lists, changes the lists and answers the senders.",
      "  --once      one cycle without a window, then end: exit status 0 when the mailbox was\n"
      "              read and every request handled, 1 when not, 2 when it could not start\n"
      "  --headless  cycles every Interval minutes without a window or display, as a service;\n"
      "              SIGTERM ends it after the request in hand\n"
      "Only one sifter at a time watches the mailbox of a data folder (lock: sifter.lck).\n"
      "Log: sifter.log in the data folder (and standard error without a window)."};
  if (const auto status = platform::AnswerInfoOptions(argc, argv, usage, std::cout)) return *status;

  const Mode mode = ModeOf(argc, argv);
  if (mode == Mode::Unknown) {
    std::cerr << "sifter: --once and --headless exclude each other (see sifter --help)\n";
    return watcher::kHeadlessCannotStart;
  }
  if (mode != Mode::Window) return RunWithoutWindow(argc, argv, mode);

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
