// Field help of the options dialog: the "Ask" button, the help cursor and
// the short help text of each field.
#include "platform/files.h"
#include "settings/ui/field_help.h"
#include "settings/ui/options_form.h"
#include "ui/modal.h"

namespace settings {

namespace {
FieldHelp* HelpOf(const TOptionsForm* form) { return form->findChild<FieldHelp*>("OptionsHelp"); }
}  // namespace

void TOptionsForm::InstallHelpTriggers() {
  auto* help = new FieldHelp(this, OptionsHelpControls());
  help->setObjectName("OptionsHelp");
  // A help text that is not installed is passed over quietly.
  help->SkipMissing = true;
  help->DataFolder = [this] { return data_folder_; };
  help->ShowFile = [this](const std::string& path) {
    if (ShowHelpText) {
      ShowHelpText(*this, path);
      return;
    }
    // A program without a help viewer still shows the text.
    std::string text = platform::ReadFileBytes(path);
    ui::ShowMessage(this, ui::MessageKind::Information, "Whats this?",
                    QString::fromUtf8(text.data(), qsizetype(text.size())));
  };
  help->Trigger = [this](const std::string& file) { ui::Guarded(this, [&] { callhelp(file); }); };
  help->Connect(OptionsHelpTriggers());
}

bool TOptionsForm::eventFilter(QObject* watched, QEvent* event) { return QDialog::eventFilter(watched, event); }

void TOptionsForm::createhelp() { HelpOf(this)->CreateHelp(); }

void TOptionsForm::callhelp(const std::string& file) { HelpOf(this)->CallHelp(file); }

void TOptionsForm::endhelp() { HelpOf(this)->EndHelp(); }

bool TOptionsForm::InHelpMode() const { return HelpOf(this)->InHelpMode(); }

}  // namespace settings
