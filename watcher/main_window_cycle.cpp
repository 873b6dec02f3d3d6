// The polling cycle as the main window drives it: its TCycle logs to the
// window, follows the run state and shows its counters.
#include <QLabel>
#include <QListWidget>

#include "ui/notices.h"
#include "watcher/cycle_notice.h"
#include "watcher/main_window.h"

namespace watcher {

void TForm1::WireCycle() {
  cycle_.Log = [this](const std::string& text, bool select_last) { Log(text, select_last); };
  cycle_.ConnectionClosed = [this] { SelectLastLogLine(); };
  // Stop or Close: the read is cancelled, or the walk ends after the
  // request in hand.
  cycle_.StopRequested = [this] {
    return run_state_ == TRunState::Stopping || run_state_ == TRunState::Closing;
  };
  cycle_.Walking = [this] { SetRunState(TRunState::Walking); };
  cycle_.ListNames = [this] {
    RefreshListNames();
    std::vector<std::string> names;
    for (const QString& name : ListNames()) names.push_back(name.toStdString());
    return names;
  };
}

void TForm1::checkmail() {
  if (CycleRunning() || run_state_ == TRunState::Closing) return;
  const TSubscriptionProcessor& p = cycle_.Processor();
  const int added_before = p.AddedCount, deleted_before = p.DeletedCount;
  SetRunState(TRunState::Polling);
  cycle_.Run(data_folder_);
  minutes_left_ = interval_minutes_;
  ShowCounters();
  NotifyCycle(p.AddedCount - added_before, p.DeletedCount - deleted_before);
  EndCycle();
}

void TForm1::ShowCounters() {
  const TSubscriptionProcessor& p = cycle_.Processor();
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
