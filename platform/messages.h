// Numbered message texts. Each library keeps its texts in a constant table
// of NumberedText, keyed by the names of its numbers; errors are raised by
// number and read their text from the owning table. A number that has no
// text reads "Error #" + number.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct NumberedText {
  int number;
  std::string_view text;
};

using MessageTable = std::span<const NumberedText>;

// True when no number has two texts. Each table checks itself with a
// static_assert, since a second text would silently never be shown.
constexpr bool UniqueNumbers(MessageTable table) {
  for (size_t i = 0; i < table.size(); ++i)
    for (size_t j = i + 1; j < table.size(); ++j)
      if (table[i].number == table[j].number) return false;
  return true;
}

// The text of number in table, if it has one.
std::optional<std::string_view> FindText(MessageTable table, int number);

// "Error #" + number: what a number without a text reads.
std::string MissingText(int number);

// The text of number in table, or MissingText(number).
std::string LoadStr(MessageTable table, int number);

}  // namespace platform
