/*
 * Formats the watcher's log lines from a broken-down local time, and reads the clock into one.
 */
#include "watcher/log_line.h"

#include <cstdio>

namespace watcher {

std::string LogTime(const std::tm& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string LogLine(const std::tm& local_time, std::string_view text) {
  return LogTime(local_time) + std::string(text);
}

std::string DatedLogLine(const std::tm& t, std::string_view text) {
  char buf[32];
  // tm_year counts from 1900 and tm_mon from zero, hence the added 1900 and 1.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf + LogLine(t, text);
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace watcher
