// What the controllers of the newsletter window share: the settings as the
// last refresh and list selection left them, the selected list (the list
// selector's text), and the status bar's four panels.
#pragma once

#include <QString>
#include <string>

#include "newsletter/window_settings.h"

class QComboBox;
class QLabel;
class QWidget;

namespace newsletter {

class WindowContext {
 public:
  WindowContext(QWidget* window, QComboBox* selector, QLabel* const (&panels)[4]);

  // Owner of the dialogs and message boxes the controllers show.
  QWidget* Window() const { return window_; }

  WindowSettings settings;

  // The list selector's text: the list that commands work on ("" when none).
  std::string SelectedList() const;
  // How many lists the selector offers.
  int ListCount() const;

  // Status panels 0 (date), 1 (version), 2 (subscriber counter), 3 (activity).
  QString Panel(int index) const;
  void SetPanel(int index, const QString& text);

  // The title bar of the selected list ("Penwright - <list>"), as a
  // selection leaves it; a send run puts it back over an earlier "Error".
  void ShowListCaption();

 private:
  QWidget* window_;
  QComboBox* selector_;
  QLabel* panels_[4];
};

}  // namespace newsletter
