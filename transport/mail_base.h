// TmsMailBase: the base of the protocol clients. Connect opens the socket and
// logs in; Disconnect logs out and closes. Both do nothing when there is
// nothing to do, so an owner can call Disconnect after any failure.
#pragma once

#include "transport/socket.h"

namespace transport {

class TmsMailBase : public TagSocket {
 public:
  void Connect();
  void Disconnect();

 protected:
  virtual void Login() = 0;
  virtual void Logout() = 0;
};

}  // namespace transport
