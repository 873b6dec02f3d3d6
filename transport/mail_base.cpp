#include "transport/mail_base.h"

namespace transport {

void TmsMailBase::Connect() {
  if (Connected()) return;
  Open();
  Login();
}

void TmsMailBase::Disconnect() {
  if (!Connected()) return;
  Logout();
  Close();
}

}  // namespace transport
