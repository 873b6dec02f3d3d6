// Field help of the options dialog: the "Ask" button, the help cursor and
// the short help text of each field.
#include "settings/ui/options_form.h"

namespace settings {

void TOptionsForm::InstallHelpTriggers() {}

bool TOptionsForm::eventFilter(QObject* watched, QEvent* event) { return QDialog::eventFilter(watched, event); }

void TOptionsForm::createhelp() {}

void TOptionsForm::callhelp(const std::string& file) {}

void TOptionsForm::endhelp() { unsetCursor(); }

bool TOptionsForm::InHelpMode() const { return cursor().shape() == Qt::WhatsThisCursor; }

}  // namespace settings
