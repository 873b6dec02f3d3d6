// Field help: the help button, the help cursor and the short help texts.
#include "newsletter/help_viewer.h"
#include "newsletter/main_window.h"
#include "settings/ui/field_help.h"
#include "settings/ui/options_form.h"
#include "ui/modal.h"

namespace newsletter {

void TForm1::InstallFieldHelp() {
  FieldHelp1 = new settings::FieldHelp(this, settings::MainWindowHelpControls(), "ListBox1");
  FieldHelp1->setObjectName("FieldHelp1");
  FieldHelp1->DataFolder = [this] { return data_folder_; };
  FieldHelp1->ShowFile = [this](const std::string& path) {
    what->LoadFile(path);
    ui::ExecModal(*what);
  };
  // An unreadable help file goes to the error box; the window stays in help
  // mode (a click on its background leaves it).
  FieldHelp1->Trigger = [this](const std::string& file) { ui::Guarded(this, [&] { callhelp(file); }); };
  FieldHelp1->Connect(settings::MainWindowHelpTriggers());

  OptionsForm->ShowHelpText = [this](settings::TOptionsForm&, const std::string& path) {
    what->LoadFile(path);
    ui::ExecModal(*what);
  };
}

void TForm1::createhelp() { FieldHelp1->CreateHelp(); }

void TForm1::callhelp(const std::string& file) { FieldHelp1->CallHelp(file); }

void TForm1::endhelp() { FieldHelp1->EndHelp(); }

void TForm1::FormClick() { endhelp(); }

bool TForm1::InHelpMode() const { return FieldHelp1->InHelpMode(); }

}  // namespace newsletter
