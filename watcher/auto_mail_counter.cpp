/*
 * Keeps a per-day count of automatic mails for each address in one text file. Take reads, raises
 * and rewrites the count inside the subscriber file's Apply, while Count only reads it. Parse
 * turns the file into a map keyed by Key's small-letter address, and Text writes that map back in
 * the same form. Counts survive only while the file's first line matches the day asked for.
 */
#include "watcher/auto_mail_counter.h"

#include <charconv>
#include <map>

#include "lists/entries.h"
#include "lists/subscriber_file.h"
#include "platform/text.h"

namespace watcher {

namespace {

using Counts = std::map<std::string, int>;  // by address in small letters

Counts Parse(const std::string& text, const std::string& day) {
  Counts counts;
  const lists::Entries lines = lists::SubscriberLines(text);
  // An empty file, or one whose first line names another day, gives no counts, so each new day
  // starts at zero.
  if (lines.empty() || lines[0] != day) return counts;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab + 1 == line.size()) continue;
    int n = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + tab, n);
    // A line whose text before the tab is not a whole, non-negative number (e.g. "3x\tA") is
    // skipped instead of failing the read.
    if (error != std::errc() || end != line.data() + tab || n < 0) continue;
    counts[line.substr(tab + 1)] = n;
  }
  return counts;
}

std::string Text(const Counts& counts, const std::string& day) {
  std::string text = day + "\r\n";
  for (const auto& [address, n] : counts) text += std::to_string(n) + '\t' + address + "\r\n";
  return text;
}

std::string Key(const std::string& address) {
  std::string key = platform::LowerCaseAscii(address);
  // Tabs and line breaks are dropped so that an address can never break the count-TAB-address line
  // form.
  std::erase_if(key, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
  return key;
}

}  // namespace

bool TAutoMailCounter::Take(const std::string& address, const std::string& day) {
  bool taken = false;
  lists::TSubscriberFile(path_).Apply([&](std::string& text, bool) {
    Counts counts = Parse(text, day);
    int& n = counts[Key(address)];
    // With the default limit of 5, counts 0 to 4 are raised; a sixth call finds 5, leaves the text
    // unchanged and keeps taken false.
    if (n >= limit_) return false;
    ++n;
    taken = true;
    text = Text(counts, day);
    return true;
  });
  return taken;
}

int TAutoMailCounter::Count(const std::string& address, const std::string& day) const {
  const Counts counts = Parse(lists::EntriesText(lists::TSubscriberFile(path_).Read()), day);
  const auto it = counts.find(Key(address));
  return it == counts.end() ? 0 : it->second;
}

}  // namespace watcher
