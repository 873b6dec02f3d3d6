// Opening a document or starting a program from a window: the desktop's
// shell does it (platform/shell.h), and when it cannot the window says why
// instead of leaving the user with a click that did nothing.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace ui {

// platform::OpenWithShell with the same arguments. When nothing was opened a
// warning box (through the message hook) names what: it was not found, or
// the desktop has no program that opens it. what is the user's name for it
// ("the help document", "the log"). Answers whether it was opened.
bool OpenOrSay(QWidget* owner, const QString& what, const std::string& file, const std::string& parameters = {},
               const std::string& folder = {});

}  // namespace ui
