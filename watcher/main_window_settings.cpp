// Reading the options and the list names from the settings store.
#include <QListWidget>

#include "platform/exceptions.h"
#include "platform/string_list.h"
#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/server_access.h"
#include "settings/ui/list_names_watch.h"
#include "watcher/main_window.h"
#include "settings/passwords.h"

namespace watcher {

namespace options = settings::options;

void TForm1::ApplyMailOptions(settings::TRegistry& reg) {
  pop_->SetServer(settings::Read(reg, options::kPop3Server));
  if (const auto seconds = settings::ReadIfExists(reg, options::kPop3Timeout)) pop_->SetTimeOut(*seconds);
  pop_->SetUserName(settings::Read(reg, options::kPop3Username));
  pop_->SetPassword(settings::ReadPassword(reg, options::kPop3Password));
  smtp_->SetServer(settings::Read(reg, options::kSmtpServer));
  const settings::TServerAccess pop = settings::ReadPop3Access(reg);
  pop_->SetSecurity(pop.security, pop.trusted);
  // The replies log in as penwright's send runs do.
  const settings::TServerAccess smtp = settings::ReadSmtpAccess(reg);
  smtp_->SetSecurity(smtp.security, smtp.trusted);
  smtp_->SetLogin(smtp.user, smtp.password);
}

void TForm1::RefreshListNames() {
  settings::TRegistry reg;
  reg.OpenKey(settings::kListsKey, true);
  platform::TStringList names;
  names.SetSorted(true);
  names.SetDuplicates(platform::Duplicates::Accept);
  for (const std::string& name : reg.KeyNames()) names.Add(name);
  settings::RefillListNames(*list_box1_, names.Items());
}

void TForm1::Defaults() {
  try {
    settings::TRegistry reg;
    reg.OpenKey(settings::kOptionsKey, true);
    data_folder_ = settings::Read(reg, options::kPath);
    processor_.monitor_address = settings::Read(reg, options::kMonitor);
    // Without a data folder there is no place for the log file: the lines
    // stay on screen rather than land at the root of the file system.
    log_file_.SetPaths(data_folder_.empty() ? std::string() : datafolder::LogFile(data_folder_),
                       datafolder::OldLogFile(data_folder_));
    ApplyMailOptions(reg);
    if (const auto systray = settings::ReadIfExists(reg, options::kSystray)) start_in_tray_ = *systray;
    interval_minutes_ = minutes_left_ = settings::Read(reg, options::kInterval);
    RefreshListNames();
  } catch (const std::exception&) {
    Error();
  }
}

}  // namespace watcher
