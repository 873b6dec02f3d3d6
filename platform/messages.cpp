#include "platform/messages.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

std::mutex& TableMutex() {
  static std::mutex m;
  return m;
}

std::map<int, std::string>& Table() {
  static std::map<int, std::string> table;
  return table;
}

}  // namespace

void RegisterMessages(std::initializer_list<NumberedText> texts) {
  std::lock_guard lock(TableMutex());
  for (const auto& t : texts) Table()[t.number] = t.text;
}

std::string LoadStr(int number) {
  std::lock_guard lock(TableMutex());
  auto it = Table().find(number);
  if (it != Table().end()) return it->second;
  return "Error #" + std::to_string(number);
}

}  // namespace platform
