// TmsCustomPOP: the POP3 dialogue — login with USER and PASS (the password
// goes in clear text), the mailbox status from STAT, DELE and QUIT.
// Connect logs in and reads STAT; Disconnect sends QUIT and closes.
// A negative answer to a checked command raises EServerError with the
// server's status line; the connection then stays open for Disconnect.
//
// With Security secTLS the connection is TLS from the first byte (POP3S);
// with secStartTLS the client asks CAPA whether the server offers STLS and
// upgrades with it before USER (a server that does not offer it, or refuses
// it, ends the login: the password never goes out in plain text). With
// secNone the dialogue is the plain one above.
#pragma once

#include <string>
#include <vector>

#include "transport/events.h"
#include "transport/mail_base.h"

namespace transport {

class TmsCustomPOP : public TmsMailBase {
 public:
  TmsCustomPOP();

  std::string UserName;
  std::string Password;
  // From STAT at the last login; -1 before any.
  int32_t MessageCount = -1;
  int32_t MailboxSize = -1;
  // Before a message is deleted; num is its index (message number - 1).
  TmsNumNotifyEvent OnDeleting;

  // 1 for "+...", -1 for "-...", 0 otherwise.
  int ReplyCode(const std::string& line) override;
  void Open() override;
  // Deletes message index + 1; the answer is read but not checked.
  void DeleteMessage(int index);

 protected:
  void Login() override;
  void Logout() override;
  virtual void CheckAccount();
  TServicePort SecureService(TSecurity security) const override;
  // CAPA, STLS and the handshake.
  void UpgradeWithStls();
  // CAPA: the keywords the server announces, upper case; none when it does
  // not know the command.
  std::vector<std::string> Capabilities();
  // Sends the command and reads its status line into LastReply; checked
  // commands raise EServerError unless it is positive.
  void Command(const std::string& text, bool checked);
};

}  // namespace transport
