/*
 * Sends modal dialogs and message boxes through optional process-wide hooks, so a test can install
 * a hook and answer them without a real modal loop. Guarded wraps a command body and reports
 * anything it throws through ShowMessage, which honours the message hook too.
 */
#include "ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace ui {

namespace {
// Function-local statics are built on first use, so the hooks exist whenever a setter or caller
// first reaches them.
ModalHook& TheModalHook() {
  static ModalHook hook;
  return hook;
}
MessageHook& TheMessageHook() {
  static MessageHook hook;
  return hook;
}
}  // namespace

void SetModalHook(ModalHook hook) { TheModalHook() = std::move(hook); }
void SetMessageHook(MessageHook hook) { TheMessageHook() = std::move(hook); }

int ExecModal(QDialog& dialog) {
  if (TheModalHook()) return TheModalHook()(dialog);
  return dialog.exec();
}

void ShowMessage(QWidget* owner, MessageKind kind, const QString& title, const QString& text) {
  if (TheMessageHook()) {
    TheMessageHook()(kind, title, text);
    return;
  }
  QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                           : kind == MessageKind::Warning ? QMessageBox::Warning
                                                          : QMessageBox::Information;
  QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
  box.exec();
}

void ReportError(QWidget* owner, const std::exception& error) {
  QString title = QApplication::applicationName();
  if (title.isEmpty()) title = "Error";
  ShowMessage(owner, MessageKind::Error, title, QString::fromUtf8(error.what()));
}

bool Guarded(QWidget* owner, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    ReportError(owner, e);
  } catch (...) {
    // An exception not derived from std::exception carries no text, so a fixed message stands in.
    ShowMessage(owner, MessageKind::Error, QApplication::applicationName(), "An unexpected error occurred.");
  }
  return false;
}

}  // namespace ui
