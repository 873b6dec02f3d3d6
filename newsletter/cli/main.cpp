/*
 * Entry point of penwright-send, the windowless sender. It answers the informational options, then
 * parses the remaining arguments into a SendCommand. Next it starts an offscreen Qt application,
 * prepares the data folder and keyring, builds an SMTP mailer and hands the command to a SendJob,
 * whose result becomes the exit status. SIGINT and SIGTERM become a byte on a socket pair watched
 * by a QSocketNotifier, so SendJob::Stop runs from the event loop and not inside the signal
 * handler.
 */
#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

#include "newsletter/cli/send_command.h"
#include "newsletter/cli/send_job.h"
#include "newsletter/mailer.h"
#include "platform/command_line.h"
#include "platform/qt/desktop_keyring.h"
#include "platform/qt/qt_pump.h"
#include "platform/shell.h"
#include "settings/first_start.h"

namespace {

// SIGINT and SIGTERM reach the run through a socket the event pump watches,
// so the run stops between two steps as the window's Stop does.
int signal_pipe[2] = {-1, -1};

// Runs in signal context, so it only calls write(), which POSIX allows in handlers. The result is
// ignored because a handler has nothing useful to do on failure.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramUsage usage{
      "penwright-send",
      "--list NAME (--newsletter SAVED-NAME | --body FILE) [--subject TEXT] [--attach FILE]... [--test] "
      "[--resume | --discard-journal] [--grouped | --single | --each]",
      "penwright-send sends a newsletter to the subscribers of a mailing list without a window, with the\n"
      "settings and data folder of penwright: the same message, header, signature, footer and list headers.",
      "--list NAME             the mailing list\n"
      "--newsletter SAVED-NAME a newsletter saved in penwright, with its formatting and attachments\n"
      "--body FILE             the text: UTF-8, or HTML when the name ends in .htm or .html\n"
      "--subject TEXT          the subject (a saved newsletter's name when not given)\n"
      "--attach FILE           a further attachment; may be given again\n"
      "--test                  send to the list's return address alone\n"
      "--resume                send to the subscribers a stopped run did not serve\n"
      "--discard-journal       forget a stopped run and send to every subscriber\n"
      "--single, --grouped, --each\n"
      "                        one message with every subscriber as a blind copy, groups of them, or one\n"
      "                        message per subscriber (else the list's settings decide)\n"
      "\n"
      "Exit status: 0 every subscriber was served, 1 some were refused, 2 the run could not start,\n"
      "failed or was stopped."};
  // When a status comes back, an informational option has been answered and the program ends with
  // that status.
  if (const auto status = platform::AnswerInfoOptions(argc, argv, usage, std::cout)) return *status;

  newsletter::cli::SendCommand command;
  try {
    // argv[0], the program's name, is left out.
    command = newsletter::cli::ParseSendCommand(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "penwright-send: " << e.what() << "\nTry \"penwright-send --help\" for more." << std::endl;
    // A usage error ends with the same status as a run that could not start.
    return newsletter::cli::kNotDone;
  }

  // The newsletter's formatting needs Qt's text layout, but no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform variable must be set before this object exists, because Qt picks its platform
  // plugin when the application is constructed.
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName("Penwright");
  platform::InstallQtMessagePump();
  try {
    settings::PrepareDataFolder(settings::ShippedDataFolder(), platform::ProgramFolder());
  } catch (const std::exception&) {
    // A store that cannot be opened is reported when the settings are read.
  }
  platform::InstallDesktopKeyring();

  const std::shared_ptr<newsletter::Mailer> mailer = newsletter::MakeSmtpMailer();
  // Progress is drawn as a bar redrawn in place only when stdout is a terminal.
  newsletter::cli::SendJob job(*mailer, std::cout, std::cerr, ::isatty(STDOUT_FILENO) != 0);

  std::unique_ptr<QSocketNotifier> notifier;
  // If the socket pair cannot be made, no handlers are installed and the two signals keep their
  // default action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) == 0) {
    notifier = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
    // Reads the byte so the notifier does not fire for it again, then asks the job to stop. A
    // repeated signal simply calls Stop again.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&job] {
      char byte;
      [[maybe_unused]] const auto got = ::read(signal_pipe[0], &byte, 1);
      job.Stop();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal are resumed instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  }
  return job.Run(command);
}
