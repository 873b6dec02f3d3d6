// The polling cycle of the main window and the log lines of the mail
// connections' events.
#include <QLabel>
#include <QListWidget>

#include "platform/exceptions.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "ui/notices.h"
#include "watcher/cycle_notice.h"
#include "watcher/main_window.h"

namespace watcher {

void TForm1::WireMailEvents() {
  // The mailbox's error event is not wired: every failure of a poll reaches
  // the cycle, which logs it once per run of failures (PollFailed).
  pop_->OnOpen = [this] { POP1Open(); };
  pop_->OnClosing = [this] { POP1Closing(); };
  pop_->OnDeleting = [this](int index) { POP1Deleting(index); };
  smtp_->OnOpen = [this] { SMTP1Open(); };
  smtp_->OnClosed = [this] { SMTP1Closed(); };
  smtp_->OnError = [this](std::string& msg) { SMTP1Error(msg); };
  smtp_->OnSending = [this] { SMTP1Sending(); };
  smtp_->OnMailSent = [this] { SMTP1MailSent(); };
  smtp_->OnAddressRejected = [this](const std::string& address, const std::string& reply, bool& proceed) {
    SMTP1AddressRejected(address, reply, proceed);
  };

  processor_.Log = [this](const std::string& text) { Log(text); };
  processor_.MarkForDelete = [this](int index) { pop_->MarkForDelete(index); };
  processor_.SendReply = [this](const TReply& reply) { smtp_->Send(reply); };
  processor_.FetchMessage = [this](int index) { return pop_->RetrieveMessage(index); };
}

void TForm1::POP1Open() {
  // While polls keep failing, each new attempt is no news.
  if (!poll_failures_.Failing()) Log(" POP - Connecting to " + pop_->Server());
}
void TForm1::POP1Closing() { SelectLastLogLine(); }
void TForm1::POP1Deleting(int) { Log(" POP - Deleting Subscription Mail"); }

void TForm1::SMTP1Open() { Log(" SMT - Connecting to " + smtp_->Server()); }
void TForm1::SMTP1Closed() { SelectLastLogLine(); }
void TForm1::SMTP1Sending() { Log(" SMT - Sending Auto Replies"); }
void TForm1::SMTP1MailSent() { Log(" SMT - Auto Replies Sent"); }

void TForm1::SMTP1Error(std::string& msg) {
  Log(" SMTP - " + msg);
  // The failure reaches Error next, which then adds no second line.
  smtp_error_logged_ = true;
}

void TForm1::SMTP1AddressRejected(const std::string& address, const std::string&, bool&) {
  // Proceed stays false: the requester is not answered and the request fails.
  Log(" SMTP - " + address + " Rejected", false);
}

void TForm1::checkmail() {
  if (CycleRunning() || run_state_ == TRunState::Closing) return;
  processor_.data_folder = data_folder_;
  const int added_before = processor_.AddedCount, deleted_before = processor_.DeletedCount;
  SetRunState(TRunState::Polling);
  try {
    const std::vector<TRequestMail> mails = pop_->ReadRequests();
    if (const int failed = poll_failures_.Succeeded()) {
      Log(" POP - Mailbox read again after " + FailedPolls(failed));
    }
    if (run_state_ != TRunState::Polling) {
      // Stop or Close came as the read ended: nothing is handled now.
      pop_->Hangup();
    } else {
      if (!mails.empty()) Walk(mails);
      pop_->ApplyMarks();
      pop_->Disconnect();
      Log(" SMT - SMTP Connection Closed", false);
      Log(" POP - POP3 Connection Closed", false);
    }
  } catch (const std::exception& e) {
    PollFailed(e.what());
    // A refused login leaves the connection open: it is closed now, with a
    // QUIT where the server still listens, and the next poll starts afresh.
    pop_->Hangup();
  }
  minutes_left_ = interval_minutes_;
  ShowCounters();
  NotifyCycle(processor_.AddedCount - added_before, processor_.DeletedCount - deleted_before);
  EndCycle();
}

void TForm1::ShowCounters() {
  const TSubscriptionProcessor& p = processor_;
  SetPanel(0, QString("Added - %1").arg(p.AddedCount));
  SetPanel(1, QString("Deleted - %1").arg(p.DeletedCount));
  // The confirmations and bounces of lists that ask for them, beside the
  // changes they made.
  panels_[0]->setToolTip(QString("Added - %1\nConfirmations sent - %2\nConfirmed - %3\nExpired unconfirmed - %4")
                             .arg(p.AddedCount)
                             .arg(p.ConfirmationsSent)
                             .arg(p.Confirmed)
                             .arg(p.Expired));
  panels_[1]->setToolTip(
      QString("Deleted - %1\nRemoved for bouncing - %2\nBounces counted - %3\nReplies withheld - %4")
          .arg(p.DeletedCount)
          .arg(p.BouncesRemoved)
          .arg(p.BouncesCounted)
          .arg(p.RepliesWithheld));
}

void TForm1::Walk(const std::vector<TRequestMail>& mails) {
  SetRunState(TRunState::Walking);
  try {
    RefreshListNames();
    std::vector<std::string> names;
    for (const QString& name : ListNames()) names.push_back(name.toStdString());
    settings::TRegistry reg;
    WalkRequests(
        names, mails, [&reg](const std::string& name) { return settings::ReadListSettings(reg, name); }, processor_,
        [this] { return run_state_ != TRunState::Walking; });
  } catch (const std::exception&) {
    Error();
  }
}

void TForm1::PollFailed(const std::string& reason) {
  if (run_state_ == TRunState::Stopping || run_state_ == TRunState::Closing) {
    // The user's own Stop or Close ended the poll ("Operation has been
    // canceled"): said, but no failure of the mailbox.
    Log(" POP - " + reason);
    return;
  }
  if (poll_failures_.Failed(reason)) Log(" POP - " + reason);
}

void TForm1::NotifyCycle(int added, int removed) {
  const std::string text = CycleNoticeText(added, removed);
  if (!text.empty()) ui::NotifyUnlessWatched(this, {"The Sifter", QString::fromStdString(text)});
}

bool TForm1::ShowTrayMessage(const ui::Notice& notice) {
  return tray_icon_->Active() &&
         tray_icon_->Backend().ShowMessage(notice.title.toStdString(), notice.text.toStdString(), notice.trouble);
}

void TForm1::EndCycle() {
  switch (run_state_) {
    case TRunState::Stopping:
      SetRunState(TRunState::Idle);
      break;
    case TRunState::Closing:
      break;
    default:
      // Failed or not, the next poll comes at the next interval.
      SetRunState(TRunState::Waiting);
      break;
  }
}

}  // namespace watcher
