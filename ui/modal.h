// Every modal dialog and message box of the window code goes through here, so
// that a test can answer it instead of a person (a real modal loop would
// block the test for ever).
#pragma once

#include <QString>
#include <exception>
#include <functional>

class QDialog;
class QWidget;

namespace ui {

// Shows the dialog modally and returns its result (QDialog::Accepted or
// Rejected). With a hook installed the hook decides: it may fill the dialog's
// fields and press its buttons, and returns the result.
int ExecModal(QDialog& dialog);
using ModalHook = std::function<int(QDialog&)>;
void SetModalHook(ModalHook hook);

enum class MessageKind { Information, Warning, Error };
// A message box with one OK button. With a hook installed it is only recorded.
void ShowMessage(QWidget* owner, MessageKind kind, const QString& title, const QString& text);
using MessageHook = std::function<void(MessageKind, const QString& title, const QString& text)>;
void SetMessageHook(MessageHook hook);

// The application's error box: the failure's own text, the command is
// abandoned and the program goes on.
void ReportError(QWidget* owner, const std::exception& error);

// Runs body and turns any failure into the error box; true when it succeeded.
bool Guarded(QWidget* owner, const std::function<void()>& body);

}  // namespace ui
