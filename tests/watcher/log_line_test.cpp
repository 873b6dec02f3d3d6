/*
 * Checks both line formats: LogLine puts zero-padded hours, minutes and seconds before the text,
 * which brings its own leading space, and DatedLogLine puts the year-month-day date and a space
 * before that.
 */
#include <gtest/gtest.h>

#include "watcher/log_line.h"

namespace watcher {
namespace {

TEST(LogLine, TimeInFrontOfTheText) {
  std::tm t{};
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(LogLine(t, " Started Sifting"), "07:05:09 Started Sifting");
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 58;
  EXPECT_EQ(LogLine(t, " ADD - a@x.org added to list"), "23:59:58 ADD - a@x.org added to list");
}

TEST(LogLine, TheFileLineCarriesTheDate) {
  std::tm t{};
  t.tm_year = 2027 - 1900;
  t.tm_mon = 0;  // January
  t.tm_mday = 3;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(DatedLogLine(t, " Started Sifting"), "2027-01-03 07:05:09 Started Sifting");
}

}  // namespace
}  // namespace watcher
