// Reading the options and the list names from the settings store.
#include <QListWidget>

#include "platform/exceptions.h"
#include "platform/string_list.h"
#include "settings/registry.h"
#include "watcher/main_window.h"

namespace watcher {

namespace {
constexpr const char* kOptionsKey = "\\Software\\Penwright\\Options";
constexpr const char* kListsKey = "\\Software\\Penwright\\Mailing Lists";
}  // namespace

void TForm1::ApplyMailOptions(settings::TRegistry& reg) {
  pop_->SetServer(reg.ReadString("POP3 Server"));
  if (reg.ValueExists("POP3 Timeout")) pop_->SetTimeOut(platform::StrToInt(reg.ReadString("POP3 Timeout")));
  pop_->SetUserName(reg.ReadString("POP3 Username"));
  pop_->SetPassword(reg.ReadString("POP3 Password"));
  smtp_->SetServer(reg.ReadString("SMTP Server"));
}

void TForm1::RefreshListNames() {
  settings::TRegistry reg;
  reg.OpenKey(kListsKey, true);
  platform::TStringList names;
  names.SetSorted(true);
  names.SetDuplicates(platform::Duplicates::Accept);
  for (const std::string& name : reg.KeyNames()) names.Add(name);
  list_box1_->clear();
  for (const std::string& name : names.Items()) list_box1_->addItem(QString::fromStdString(name));
}

void TForm1::Defaults() {
  try {
    settings::TRegistry reg;
    reg.OpenKey(kOptionsKey, true);
    data_folder_ = reg.ReadString("Path");
    ApplyMailOptions(reg);
    if (reg.ValueExists("SysTray")) start_in_tray_ = reg.ReadBool("SysTray");
    interval_minutes_ = minutes_left_ = platform::StrToInt(reg.ReadString("Interval"));
    RefreshListNames();
  } catch (const std::exception&) {
    Error();
  }
}

}  // namespace watcher
