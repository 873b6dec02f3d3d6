#include "newsletter/shown_list.h"

#include "platform/text.h"

namespace newsletter {

size_t SortedPosition(const lists::Entries& shown, const std::string& entry) {
  for (size_t i = 0; i < shown.size(); ++i)
    if (platform::CompareTextLocale(shown[i], entry) > 0) return i;
  return shown.size();
}

int LastMatch(const lists::Entries& shown, const std::string& text) {
  int found = -1;
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::string& entry = shown[i];
    // Bytes of UTF-8 text contain each other exactly when their characters do.
    if (entry == text || (!text.empty() && entry.find(text) != std::string::npos)) found = static_cast<int>(i);
  }
  return found;
}

}  // namespace newsletter
