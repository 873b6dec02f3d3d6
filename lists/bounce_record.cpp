/*
 * Keeps the bounce file as tab-separated lines: Parse reads them and Text writes them back whole.
 * Count and Forget change the file inside TSubscriberFile::Apply, which holds the lock from the
 * read to the replacement, and an edit that answers false leaves the file untouched. Days reads
 * without the lock.
 */
#include "lists/bounce_record.h"

#include <set>
#include <stdexcept>
#include <vector>

#include "lists/entries.h"
#include "lists/subscriber_file.h"

namespace lists {

namespace {

struct Line {
  std::string address, day, report;
};

// Keeps only lines with exactly two tabs, a non-empty address and report, and a 10-character day;
// any other line is left out, so a change that writes drops it.
std::vector<Line> Parse(const std::string& text) {
  std::vector<Line> out;
  for (const std::string& line : SubscriberLines(text)) {
    const size_t a = line.find('\t');
    // With no first tab, b stays npos and the next test drops the line.
    const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos || line.find('\t', b + 1) != std::string::npos) continue;
    Line l{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
    if (l.address.empty() || l.day.size() != 10 || l.report.empty()) continue;
    out.push_back(std::move(l));
  }
  return out;
}

std::string Text(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& l : lines) text += l.address + '\t' + l.day + '\t' + l.report + "\r\n";
  return text;
}

// Counts distinct day strings under SameEntry's case-blind match, so three reports on one day make
// 1.
int DaysOf(const std::vector<Line>& lines, const std::string& address) {
  std::set<std::string> days;
  for (const Line& l : lines) {
    if (SameEntry(l.address, address)) days.insert(l.day);
  }
  return static_cast<int>(days.size());
}

void Check(const std::string& field) {
  if (field.empty() || field.find_first_of("\t\r\n") != std::string::npos) {
    throw std::invalid_argument("a value that cannot be kept in a line: \"" + field + "\"");
  }
}

}  // namespace

int TBounceRecord::Count(const std::string& address, const std::string& day, const std::string& report,
                        bool* recorded) {
  Check(address);
  Check(day);
  Check(report);
  int days = 0;
  // days comes from the lines read under the lock, so the answer is right even when the report was
  // known and nothing is written.
  TSubscriberFile(path_).Apply([&](std::string& text, bool) {
    std::vector<Line> lines = Parse(text);
    bool known = false;
    // Known regardless of day, so the same report read on a later day adds no line.
    for (const Line& l : lines) known = known || (l.report == report && SameEntry(l.address, address));
    if (!known) lines.push_back({address, day, report});
    days = DaysOf(lines, address);
    if (recorded) *recorded = !known;
    if (known) return false;
    text = Text(lines);
    return true;
  });
  return days;
}

int TBounceRecord::Days(const std::string& address) const {
  return DaysOf(Parse(EntriesText(TSubscriberFile(path_).Read())), address);
}

void TBounceRecord::Forget(const std::string& address) {
  TSubscriberFile file(path_);
  // No file means nothing to take out, and returning here avoids taking the lock, which would
  // create the lock file.
  if (!file.Exists()) return;
  file.Apply([&](std::string& text, bool) {
    std::vector<Line> lines = Parse(text);
    const size_t before = lines.size();
    std::erase_if(lines, [&](const Line& l) { return SameEntry(l.address, address); });
    if (lines.size() == before) return false;
    text = Text(lines);
    return true;
  });
}

}  // namespace lists
