// An ordered list of texts loaded from and saved to plain text files.
// Reading ends a line at CR LF, a lone CR or a lone LF, and a NUL byte ends
// the text; writing ends every line with CR LF, the last one included.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class TStream;

enum class Duplicates { Ignore, Accept, Error };

class TStringList {
 public:
  using Compare = std::function<int(const std::string&, const std::string&)>;

  TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Raise EListError ("List index out of bounds (N)") outside 0..Count-1.
  const std::string& operator[](int index) const;
  const std::string& Get(int index) const { return (*this)[index]; }
  void Put(int index, const std::string& text);  // replaces in place, even when sorted
  const std::vector<std::string>& Items() const { return items_; }

  // Add: appended, or at its sorted place when Sorted. With Sorted and
  // Duplicates::Ignore an equal entry is not added and its index returned;
  // with Duplicates::Error it raises EListError.
  int Add(const std::string& text);
  void Insert(int index, const std::string& text);  // EListError when sorted
  void Delete(int index);
  void Clear() { items_.clear(); }
  // Index of the first entry equal to text (by the list's comparison), or -1.
  int IndexOf(const std::string& text) const;
  // Binary search of a sorted list: true and the index of an equal entry, or
  // false and the index where text would go.
  bool Find(const std::string& text, int& index) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);  // turning it on sorts the list now
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool on);
  Duplicates DuplicatesMode() const { return duplicates_; }
  void SetDuplicates(Duplicates mode) { duplicates_ = mode; }
  // Replaces the comparison used for sorting, Find and IndexOf. The default
  // is byte order when case-sensitive, CompareTextLocale otherwise.
  void SetCompare(Compare compare);
  int CompareStrings(const std::string& a, const std::string& b) const;
  void Sort();

  // All lines, each ended by CR LF.
  std::string Text() const;
  // Replaces the content by the lines of text (line rules above).
  void SetText(std::string_view text);
  void AddStrings(const TStringList& other);

  void LoadFromFile(const std::string& path);   // EInOutError naming the file
  void SaveToFile(const std::string& path) const;  // replaces the file
  void LoadFromStream(TStream& stream);   // from the stream's position to its end
  void SaveToStream(TStream& stream) const;

  // Splits text into lines by the rules above (a final line end adds no
  // empty line). Exposed for readers that do not need a list.
  static std::vector<std::string> SplitLines(std::string_view text);

 private:
  void SortItems();
  std::vector<std::string> items_;
  bool sorted_ = false;
  bool case_sensitive_ = false;
  Duplicates duplicates_ = Duplicates::Ignore;
  Compare compare_;
};

}  // namespace platform
