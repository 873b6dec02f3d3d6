// Showing the program's own modal dialogs. Tests install a hook that answers
// a dialog (fills its fields, returns what exec() would) so nothing blocks.
#pragma once

#include <functional>

class QDialog;

namespace newsletter {

using ModalHook = std::function<int(QDialog& dialog)>;

// Replaces the hook (an empty function restores the real exec()).
void SetModalHook(ModalHook hook);
// The dialog's result: QDialog::Accepted or QDialog::Rejected.
int ShowModal(QDialog& dialog);

}  // namespace newsletter
