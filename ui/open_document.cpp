/*
 * Opens a file through the desktop shell. When that fails, it warns the user, naming the resolved
 * program or file and saying whether no handler or no file was the cause.
 */
#include "ui/open_document.h"

#include "platform/shell.h"
#include "ui/modal.h"

namespace ui {

bool OpenOrSay(QWidget* owner, const QString& what, const std::string& file, const std::string& parameters,
               const std::string& folder) {
  // The resolved name is what the user can look for on disk.
  platform::ShellLaunch launch;
  const bool found = platform::ResolveShellOpen(file, parameters, folder, launch);
  const int result = platform::OpenWithShell(file, parameters, folder, 1);
  // A result above 32 counts as opened; lower values are failure codes.
  if (result > 32) return true;
  QString name = QString::fromStdString(file);
  // For xdg-open the first argument is the file it would open; otherwise the resolved program
  // itself is named.
  if (found) name = QString::fromStdString(launch.program == "xdg-open" ? launch.arguments.front() : launch.program);
  const QString text = result == platform::kNoProgram
                           ? QString("There is no program on this desktop to open %1 (\"%2\"). Install one for "
                                     "this kind of file, or open it yourself.")
                                 .arg(what, name)
                           : QString("%1 could not be found (\"%2\").").arg(what.left(1).toUpper() + what.mid(1), name);
  ShowMessage(owner, MessageKind::Warning, "Open", text);
  return false;
}

}  // namespace ui
