// The main window's shared file-open dialog. Commands change its title and
// filter, and the change stays until another command changes them.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace newsletter {

class TOpenDialog {
 public:
  static constexpr const char* kDefaultFilter =
      "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|Documents (*.doc)|*.doc|Zip Files (*.zip)|*.zip|"
      "Application (*.exe)|*.exe";

  QString Title = "Open";
  QString Filter = kDefaultFilter;  // "Description|pattern|Description|pattern..."
  QString DefaultExt = "*.*";
  QString FileName;  // the chosen file after Execute; cleared by callers as they need

  // Asks the user for a file; true and FileName set when one was chosen.
  bool Execute(QWidget* owner);

  // Tests answer the dialog: the hook gets the dialog (title, filter) and
  // returns the chosen path, or an empty text for Cancel.
  using Hook = std::function<QString(const TOpenDialog&)>;
  static void SetHook(Hook hook);

  // The filter in Qt's form ("All Files (*.*);;Text Files (*.txt)").
  static QString QtFilter(const QString& filter);
};

}  // namespace newsletter
