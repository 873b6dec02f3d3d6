// Lines of the watcher's activity log: the wall-clock time followed directly
// by an event text that begins with a blank (" Started Sifting"). The window
// shows the time alone; sifter.log keeps lines across days and runs, so
// there each line carries its date as well.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace watcher {

// "HH:MM:SS" on the 24-hour clock: one fixed width keeps the log columns
// aligned whatever the desktop's locale.
std::string LogTime(const std::tm& local_time);

// The line as the window shows it: LogTime, then the text.
std::string LogLine(const std::tm& local_time, std::string_view text);

// The line as sifter.log keeps it: "YYYY-MM-DD HH:MM:SS", then the text.
std::string DatedLogLine(const std::tm& local_time, std::string_view text);

// The current local time.
std::tm LocalNow();

}  // namespace watcher
