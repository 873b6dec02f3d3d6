#include "transport/custom_pop.h"

#include "platform/exceptions.h"
#include "transport/errors.h"

namespace transport {

TmsCustomPOP::TmsCustomPOP() {
  ServiceName = "pop3";
  DefaultPort = 110;
}

int TmsCustomPOP::ReplyCode(const std::string& line) {
  if (line.empty()) return 0;
  if (line[0] == '+') return 1;
  if (line[0] == '-') return -1;
  return 0;
}

void TmsCustomPOP::CheckAccount() {
  if (UserName.empty()) RaiseSocketError(kErrUserNameRequired);
  if (Password.empty()) RaiseSocketError(kErrPasswordRequired);
}

void TmsCustomPOP::Open() {
  CheckAccount();
  ResetState();
  TmsMailBase::Open();
}

void TmsCustomPOP::Command(const std::string& text, bool checked) {
  SendLine(text);
  const int code = ReadLine(LastReply);
  if (checked && code != 1) throw EServerError(LastReply);
}

void TmsCustomPOP::Login() {
  ResetState();
  ConnectToServer();
  if (ReadLine(LastReply) != 1) throw EServerError(LastReply);
  Command("USER " + UserName, true);
  Command("PASS " + Password, true);
  Command("STAT", true);
  // "+OK count size": both numbers stay as they were when the answer has
  // no space after the status.
  std::string rest = LastReply.size() > 4 ? LastReply.substr(4) : std::string();
  const auto space = rest.find(' ');
  if (space == std::string::npos) return;
  MessageCount = platform::StrToInt(rest.substr(0, space));
  rest.erase(0, space + 1);
  MailboxSize = platform::StrToInt(rest.substr(0, rest.find(' ')));
}

void TmsCustomPOP::Logout() { Command("QUIT", true); }

void TmsCustomPOP::DeleteMessage(int index) {
  if (OnDeleting) OnDeleting(this, index);
  Command("DELE " + std::to_string(index + 1), false);
}

}  // namespace transport
