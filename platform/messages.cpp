/*
 * Looks a number up by a linear scan where the first matching entry wins, and otherwise falls back
 * to "Error #" plus the number, so 1234 reads "Error #1234".
 */
#include "platform/messages.h"

namespace platform {

std::optional<std::string_view> FindText(MessageTable table, int number) {
  for (const NumberedText& entry : table)
    if (entry.number == number) return entry.text;
  return std::nullopt;
}

std::string MissingText(int number) { return "Error #" + std::to_string(number); }

std::string LoadStr(MessageTable table, int number) {
  if (auto text = FindText(table, number)) return std::string(*text);
  return MissingText(number);
}

}  // namespace platform
