/*
 * Implements the POP3 side of TmsMailBase. Open checks the account and resets state before the
 * base opens the socket. Login then reads the greeting, upgrades with STLS when asked, sends USER,
 * PASS and STAT, and parses the mailbox figures. Command, Capabilities and Login all read status
 * lines into LastReply.
 */
#include "transport/custom_pop.h"

#include <algorithm>
#include <cctype>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/string_list.h"
#include "transport/errors.h"

namespace transport {

TmsCustomPOP::TmsCustomPOP() {
  ServiceName = "pop3";
  DefaultPort = 110;
}

int TmsCustomPOP::ReplyCode(const std::string& line) {
  if (line.empty()) return 0;
  // Only the first character decides: "+OK ready" gives 1, "-ERR locked" gives -1, and anything
  // else, or an empty line, gives 0.
  if (line[0] == '+') return 1;
  if (line[0] == '-') return -1;
  return 0;
}

void TmsCustomPOP::CheckAccount() {
  if (UserName.empty()) RaiseSocketError(kErrUserNameRequired);
  if (Password.empty()) RaiseSocketError(kErrPasswordRequired);
}

void TmsCustomPOP::Open() {
  // The credentials are checked before anything is reset or opened, so a missing user name or
  // password fails without touching the network.
  CheckAccount();
  ResetState();
  TmsMailBase::Open();
}

void TmsCustomPOP::Command(const std::string& text, bool checked) {
  SendLine(text);
  const int code = ReadLine(LastReply);
  // An unchecked command leaves its reply in LastReply for the caller to judge.
  if (checked && code != 1) throw EServerError(LastReply);
}

TmsMailBase::TServicePort TmsCustomPOP::SecureService(TSecurity security) const {
  // secStartTLS gets the plain pop3 port, because its upgrade happens inside the plain dialogue.
  return security == secTLS ? TServicePort{"pop3s", 995} : TServicePort{"pop3", 110};
}

std::vector<std::string> TmsCustomPOP::Capabilities() {
  SendLine("CAPA");
  std::vector<std::string> keywords;
  // A negative answer means the server does not know CAPA, and the empty list reads as offering
  // nothing.
  if (ReadLine(LastReply) != 1) return keywords;
  // The capability list is no transfer the owner shows progress for.
  TmsProgressEvent progress = std::move(OnProgress);
  OnProgress = nullptr;
  platform::TMemoryStream answer;
  try {
    ReadMultiLine(answer, -1);
  } catch (...) {
    OnProgress = std::move(progress);
    throw;
  }
  OnProgress = std::move(progress);
  platform::TStringList lines;
  lines.SetText(answer.DataString());
  for (const auto& line : lines.Items()) {
    // Only the first word counts, upper-cased: "SASL PLAIN" becomes "SASL", and "pipelining"
    // becomes "PIPELINING".
    std::string word = line.substr(0, line.find(' '));
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    keywords.push_back(word);
  }
  return keywords;
}

void TmsCustomPOP::UpgradeWithStls() {
  const auto keywords = Capabilities();
  // Asked for TLS, the login ends rather than go on in plain text.
  if (std::find(keywords.begin(), keywords.end(), "STLS") == keywords.end()) RaiseSocketError(kErrNoStls);
  Command("STLS", true);
  NegotiateTls();
}

void TmsCustomPOP::Login() {
  ResetState();
  ConnectAndSecure();
  // The greeting must be positive before anything is sent, and STLS comes before USER so the
  // credentials travel encrypted.
  if (ReadLine(LastReply) != 1) throw EServerError(LastReply);
  if (Security == secStartTLS) UpgradeWithStls();
  Command("USER " + UserName, true);
  Command("PASS " + Password, true);
  Command("STAT", true);
  // "+OK count size": both numbers stay as they were when the answer has
  // no space after the status.
  std::string rest = LastReply.size() > 4 ? LastReply.substr(4) : std::string();
  const auto space = rest.find(' ');
  if (space == std::string::npos) return;
  // Example: "+OK 3 1200" leaves rest as "3 1200", which gives MessageCount 3 and MailboxSize
  // 1200.
  MessageCount = platform::StrToInt(rest.substr(0, space));
  rest.erase(0, space + 1);
  MailboxSize = platform::StrToInt(rest.substr(0, rest.find(' ')));
}

void TmsCustomPOP::Logout() { Command("QUIT", true); }

void TmsCustomPOP::DeleteMessage(int index) {
  // The handler sees the zero-based index, and DELE gets the one-based number, so index 0 deletes
  // message 1.
  if (OnDeleting) OnDeleting(this, index);
  Command("DELE " + std::to_string(index + 1), false);
}

}  // namespace transport
