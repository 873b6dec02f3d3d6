#include "lists/entries.h"

#include <algorithm>

#include "platform/text.h"

namespace lists {

std::string WithoutNul(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    if (c != '\0') text += c;
  }
  return text;
}

Entries SubscriberLines(std::string_view bytes) {
  const std::string text = WithoutNul(bytes);
  Entries lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string EntriesText(const Entries& entries) {
  size_t size = 0;
  for (const std::string& e : entries) size += e.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& e : entries) {
    text += e;
    text += "\r\n";
  }
  return text;
}

void EndLastLine(std::string& text) {
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
}

bool SameEntry(const std::string& a, const std::string& b) { return platform::CompareTextLocale(a, b) == 0; }

Entries SortEntries(Entries entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return platform::CompareTextLocale(a, b) < 0;
  });
  return entries;
}

Entries NormaliseEntries(const Entries& lines) {
  // A stable sort keeps equal entries in the order read, so dropping all but
  // the first of each run keeps the one read first. (Inserting one by one
  // into a sorted list costs quadratic time on big lists.)
  Entries entries = SortEntries(lines);
  entries.erase(std::unique(entries.begin(), entries.end(), SameEntry), entries.end());
  return entries;
}

}  // namespace lists
