// Lines of the watcher's activity log: the wall-clock time followed directly
// by an event text that begins with a blank (" Started Sifting").
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace watcher {

// "HH:MM:SS" on the 24-hour clock: one fixed width keeps the log columns
// aligned whatever the desktop's locale.
std::string LogTime(const std::tm& local_time);

std::string LogLine(const std::tm& local_time, std::string_view text);

// The line for text at the current local time.
std::string LogLineNow(std::string_view text);

}  // namespace watcher
