// Reading the options and the list names from the settings store.
#include <QListWidget>

#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/ui/list_names_watch.h"
#include "watcher/main_window.h"

namespace watcher {

namespace options = settings::options;

void TForm1::RefreshListNames() {
  settings::RefillListNames(*list_box1_, StoredListNames());
}

void TForm1::Defaults() {
  try {
    settings::TRegistry reg;
    reg.OpenKey(settings::kOptionsKey, true);
    data_folder_ = settings::Read(reg, options::kPath);
    cycle_.Processor().monitor_address = settings::Read(reg, options::kMonitor);
    // Without a data folder there is no place for the log file: the lines
    // stay on screen rather than land at the root of the file system.
    log_file_.SetPaths(data_folder_.empty() ? std::string() : datafolder::LogFile(data_folder_),
                       datafolder::OldLogFile(data_folder_));
    cycle_.ApplyMailOptions(reg);
    if (const auto systray = settings::ReadIfExists(reg, options::kSystray)) start_in_tray_ = *systray;
    interval_minutes_ = minutes_left_ = settings::Read(reg, options::kInterval);
    RefreshListNames();
  } catch (const std::exception&) {
    Error();
  }
}

}  // namespace watcher
