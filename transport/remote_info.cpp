/*
 * Holds the entries through owned pointers. Both Items overloads share one bounds check, since the
 * const overload calls the other. Add returns the new entry's index, which is Count() - 1.
 */
#include "transport/remote_info.h"

#include "platform/exceptions.h"

namespace transport {

TmsRemoteInfoItem& TmsRemoteInfo::Items(int index) {
  if (index < 0 || index >= Count())
    throw platform::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[static_cast<size_t>(index)];
}

const TmsRemoteInfoItem& TmsRemoteInfo::Items(int index) const {
  return const_cast<TmsRemoteInfo*>(this)->Items(index);
}

int TmsRemoteInfo::Add(std::unique_ptr<TmsRemoteInfoItem> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TmsRemoteInfo::Clear() {
  while (!items_.empty()) items_.pop_back();
}

}  // namespace transport
