/*
 * Sends each modal dialog to the installed hook when one is set, storing its answer as the
 * dialog's result, and otherwise runs exec().
 */
#include "newsletter/modal.h"

#include <QDialog>

namespace newsletter {

namespace {
ModalHook& Hook() {
  static ModalHook hook;
  return hook;
}
}  // namespace

void SetModalHook(ModalHook hook) { Hook() = std::move(hook); }

int ShowModal(QDialog& dialog) {
  if (Hook()) {
    int result = Hook()(dialog);
    dialog.setResult(result);
    return result;
  }
  return dialog.exec();
}

}  // namespace newsletter
