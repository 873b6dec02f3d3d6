#include "watcher/cycle.h"

#include "platform/string_list.h"
#include "settings/passwords.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/server_access.h"

namespace watcher {

namespace options = settings::options;

TCycle::TCycle(std::unique_ptr<TRequestMailbox> mailbox, std::unique_ptr<TReplySender> replies)
    : pop_(mailbox ? std::move(mailbox) : MakePopMailbox()),
      smtp_(replies ? std::move(replies) : MakeSmtpReplySender()) {
  WireMailEvents();
}

void TCycle::Say(const std::string& text, bool select_last) {
  if (Log) Log(text, select_last);
}

void TCycle::WireMailEvents() {
  // The mailbox's error event is not wired: every failure of a poll reaches
  // Run, which logs it once per run of failures (PollFailed).
  auto closed = [this] {
    if (ConnectionClosed) ConnectionClosed();
  };
  pop_->OnOpen = [this] {
    // While polls keep failing, each new attempt is no news.
    if (!poll_failures_.Failing()) Say(" POP - Connecting to " + pop_->Server());
  };
  pop_->OnClosing = closed;
  pop_->OnDeleting = [this](int) { Say(" POP - Deleting Subscription Mail"); };
  smtp_->OnOpen = [this] { Say(" SMT - Connecting to " + smtp_->Server()); };
  smtp_->OnClosed = closed;
  smtp_->OnError = [this](std::string& msg) {
    Say(" SMTP - " + msg);
    // The failure reaches LogError next, which then adds no second line.
    smtp_error_logged_ = true;
  };
  smtp_->OnSending = [this] { Say(" SMT - Sending Auto Replies"); };
  smtp_->OnMailSent = [this] { Say(" SMT - Auto Replies Sent"); };
  smtp_->OnAddressRejected = [this](const std::string& address, const std::string&, bool&) {
    // Proceed stays false: the requester is not answered and the request fails.
    Say(" SMTP - " + address + " Rejected", false);
  };

  processor_.Log = [this](const std::string& text) { Say(text); };
  processor_.MarkForDelete = [this](int index) { pop_->MarkForDelete(index); };
  processor_.SendReply = [this](const TReply& reply) { smtp_->Send(reply); };
  processor_.FetchMessage = [this](int index) { return pop_->RetrieveMessage(index); };
}

void TCycle::ApplyMailOptions(settings::TRegistry& reg) {
  pop_->SetServer(settings::Read(reg, options::kPop3Server));
  if (const auto seconds = settings::ReadIfExists(reg, options::kPop3Timeout)) pop_->SetTimeOut(*seconds);
  pop_->SetUserName(settings::Read(reg, options::kPop3Username));
  pop_->SetPassword(settings::ReadPassword(reg, options::kPop3Password));
  smtp_->SetServer(settings::Read(reg, options::kSmtpServer));
  const settings::TServerAccess pop = settings::ReadPop3Access(reg);
  pop_->SetSecurity(pop.security, pop.trusted);
  const settings::TServerAccess smtp = settings::ReadSmtpAccess(reg);
  smtp_->SetSecurity(smtp.security, smtp.trusted);
  smtp_->SetLogin(smtp.user, smtp.password);
}

TCycleOutcome TCycle::Run(const std::string& data_folder) {
  processor_.data_folder = data_folder;
  TCycleOutcome outcome = TCycleOutcome::Done;
  try {
    const std::vector<TRequestMail> mails = pop_->ReadRequests();
    if (const int failed = poll_failures_.Succeeded()) {
      Say(" POP - Mailbox read again after " + FailedPolls(failed));
    }
    if (Stopping()) {
      // The stop came as the read ended: nothing is handled now.
      pop_->Hangup();
      return TCycleOutcome::Stopped;
    }
    if (!mails.empty() && !Walk(mails)) outcome = TCycleOutcome::WalkFailed;
    if (outcome == TCycleOutcome::Done && Stopping()) outcome = TCycleOutcome::Stopped;
    pop_->ApplyMarks();
    pop_->Disconnect();
    Say(" SMT - SMTP Connection Closed", false);
    Say(" POP - POP3 Connection Closed", false);
  } catch (const std::exception& e) {
    const bool stopping = Stopping();
    PollFailed(e.what());
    // A refused login leaves the connection open: it is closed now, with a
    // QUIT where the server still listens, and the next poll starts afresh.
    pop_->Hangup();
    return stopping ? TCycleOutcome::Stopped : TCycleOutcome::PollFailed;
  }
  return outcome;
}

bool TCycle::Walk(const std::vector<TRequestMail>& mails) {
  if (Walking) Walking();
  try {
    const std::vector<std::string> names = ListNames ? ListNames() : StoredListNames();
    settings::TRegistry reg;
    WalkRequests(
        names, mails, [&reg](const std::string& name) { return settings::ReadListSettings(reg, name); }, processor_,
        [this] { return Stopping(); });
    return true;
  } catch (const std::exception&) {
    LogError();
    return false;
  }
}

void TCycle::LogError() {
  if (!smtp_error_logged_) Say(" ERR - Unknown Error Received");
  smtp_error_logged_ = false;
}

void TCycle::PollFailed(const std::string& reason) {
  if (Stopping()) {
    // The user's own Stop or Close ended the poll ("Operation has been
    // canceled"): said, but no failure of the mailbox.
    Say(" POP - " + reason);
    return;
  }
  if (poll_failures_.Failed(reason)) Say(" POP - " + reason);
}

std::vector<std::string> StoredListNames() {
  settings::TRegistry reg;
  reg.OpenKey(settings::kListsKey, true);
  platform::TStringList names;
  names.SetSorted(true);
  names.SetDuplicates(platform::Duplicates::Accept);
  for (const std::string& name : reg.KeyNames()) names.Add(name);
  return names.Items();
}

}  // namespace watcher
