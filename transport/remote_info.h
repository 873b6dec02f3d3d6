// What the POP3 client knows of each waiting message: its size and header
// lines, and whether the owner marked it for deletion. Entry i stands for
// message number i + 1 of the connection that filled the list.
#pragma once

#include <memory>
#include <vector>

#include "mail/headers.h"

namespace transport {

struct TmsRemoteInfoItem {
  bool MarkedForDelete = false;
  int32_t Size = 0;
  mail::TmsHeaders Headers;
};

class TmsRemoteInfo {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // platform::EListError outside 0..Count-1.
  TmsRemoteInfoItem& Items(int index);
  const TmsRemoteInfoItem& Items(int index) const;
  TmsRemoteInfoItem& operator[](int index) { return Items(index); }
  // Takes the entry over; returns its index.
  int Add(std::unique_ptr<TmsRemoteInfoItem> item);
  void Clear();

 private:
  std::vector<std::unique_ptr<TmsRemoteInfoItem>> items_;
};

}  // namespace transport
