/*
 * Implements a list of strings kept either in insertion order or sorted by CompareStrings.
 * CompareStrings uses the custom comparison if set, otherwise byte order or CompareTextLocale.
 * Sorted lists place new entries with the binary search Find and apply the Duplicates mode, and
 * changing the comparison or case rule re-sorts them. Text is split into lines by SplitLines and
 * joined back with CR LF, and the file and stream methods go through SetText and Text.
 */
#include "platform/string_list.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/text.h"

namespace platform {

namespace {
[[noreturn]] void IndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

const std::string& TStringList::operator[](int index) const {
  // Checked on every access, so a bad index raises EListError instead of reading outside the
  // vector.
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, const std::string& text) {
  // Does not re-sort, so keeping a sorted list in order after Put is up to the caller.
  if (index < 0 || index >= Count()) IndexError(index);
  items_[static_cast<size_t>(index)] = text;
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  if (compare_) return compare_(a, b);
  // Byte order, reduced to -1, 0 or 1.
  if (case_sensitive_) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return CompareTextLocale(a, b);
}

bool TStringList::Find(const std::string& text, int& index) const {
  // Binary search for the first equal entry. In [a, b, b, c] looking for b, mid 1 matches and hi
  // becomes 0; then mid 0 is smaller, so lo becomes 1. The result is index 1, found.
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(items_[static_cast<size_t>(mid)], text);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;  // keep searching left: the first equal entry
    }
  }
  // When nothing matched, lo is the insertion point that keeps the order.
  index = lo;
  return found;
}

int TStringList::Add(const std::string& text) {
  // Unsorted lists take every entry, duplicates included, whatever the Duplicates mode.
  if (!sorted_) {
    items_.push_back(text);
    return Count() - 1;
  }
  int index;
  if (Find(text, index)) {
    if (duplicates_ == Duplicates::Ignore) return index;
    if (duplicates_ == Duplicates::Error) throw EListError("String list does not allow duplicates");
  }
  // With Accept, the new entry goes before its existing equals, at the first equal index.
  items_.insert(items_.begin() + index, text);
  return index;
}

void TStringList::Insert(int index, const std::string& text) {
  if (sorted_) throw EListError("Operation not allowed on sorted list");
  // index may equal Count, which appends.
  if (index < 0 || index > Count()) IndexError(index);
  items_.insert(items_.begin() + index, text);
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(const std::string& text) const {
  if (sorted_) {
    // Binary search, so this depends on the list being ordered by the current comparison.
    int index;
    return Find(text, index) ? index : -1;
  }
  // Unsorted lists scan linearly but still use the list's comparison rather than byte equality.
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[static_cast<size_t>(i)], text) == 0) return i;
  return -1;
}

void TStringList::SortItems() {
  // stable_sort keeps equal entries in their current order, which SetText relies on to keep the
  // entry read first.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const std::string& a, const std::string& b) { return CompareStrings(a, b) < 0; });
}

void TStringList::Sort() { SortItems(); }

void TStringList::SetSorted(bool sorted) {
  // Turning sorting off keeps the current order. Turning it on sorts but does not remove
  // duplicates already present.
  if (sorted && !sorted_) SortItems();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool on) {
  case_sensitive_ = on;
  // Re-sorts only when sorted, because the comparison defines the order.
  if (sorted_) SortItems();
}

void TStringList::SetCompare(Compare compare) {
  compare_ = std::move(compare);
  if (sorted_) SortItems();
}

std::vector<std::string> TStringList::SplitLines(std::string_view text) {
  // Everything from the first NUL on is dropped.
  auto nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one line end: "a\r\nb\rc\n" gives a, b, c, and "a\n\nb" gives a, an empty
      // line, b.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Text after the last line end forms a final line; a trailing line end adds nothing.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

void TStringList::SetText(std::string_view text) {
  auto lines = SplitLines(text);
  if (!sorted_) {
    items_ = std::move(lines);
    return;
  }
  // Loading a sorted list: sort once, then drop later equals so that the
  // entry read first is the one kept, as adding them one by one would.
  items_ = std::move(lines);
  SortItems();
  if (duplicates_ == Duplicates::Accept) return;
  // unique keeps the first entry of each run of equals, which after the stable sort is the one
  // read first.
  auto last = std::unique(items_.begin(), items_.end(),
                          [this](const std::string& a, const std::string& b) { return CompareStrings(a, b) == 0; });
  if (last != items_.end() && duplicates_ == Duplicates::Error) {
    // With Error, the list is emptied rather than left half loaded before raising.
    items_.clear();
    throw EListError("String list does not allow duplicates");
  }
  items_.erase(last, items_.end());
}

std::string TStringList::Text() const {
  size_t total = 0;
  // Two extra bytes per line for CR LF, so the string is allocated once.
  for (const auto& s : items_) total += s.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& s : items_) {
    out += s;
    out += "\r\n";
  }
  return out;
}

void TStringList::AddStrings(const TStringList& other) {
  // Goes through Add, so a sorted target places each entry and applies its own Duplicates mode.
  for (const auto& s : other.items_) Add(s);
}

void TStringList::LoadFromStream(TStream& stream) {
  // Reads from the current position to the end; a position at or past the end reads nothing.
  int64_t rest = stream.Size() - stream.Position();
  std::string data(static_cast<size_t>(std::max<int64_t>(rest, 0)), '\0');
  // Shrinks the string to what Read actually returned, in case it gives fewer bytes.
  if (!data.empty()) data.resize(static_cast<size_t>(stream.Read(data.data(), rest)));
  SetText(data);
}

void TStringList::SaveToStream(TStream& stream) const { stream.WriteString(Text()); }

void TStringList::LoadFromFile(const std::string& path) {
  TFileStream f(path, FileMode::OpenRead);
  LoadFromStream(f);
}

void TStringList::SaveToFile(const std::string& path) const {
  // Create truncates, so the file ends up holding exactly Text().
  TFileStream f(path, FileMode::Create);
  SaveToStream(f);
}

}  // namespace platform
