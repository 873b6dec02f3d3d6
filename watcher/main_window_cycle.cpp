// The polling cycle of the main window and the log lines of the mail
// connections' events.
#include <QListWidget>
#include <QTimer>

#include "platform/exceptions.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "watcher/main_window.h"

namespace watcher {

namespace {

// Marks a cycle as running for as long as it runs, failures included.
class CycleMark {
 public:
  explicit CycleMark(bool& flag) : flag_(flag) { flag_ = true; }
  ~CycleMark() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

void TForm1::WireMailEvents() {
  pop_->OnOpen = [this] { POP1Open(); };
  pop_->OnClosing = [this] { POP1Closing(); };
  pop_->OnError = [this](std::string& msg) { POP1Error(msg); };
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
}

void TForm1::POP1Open() { Log(" POP - Connecting to " + pop_->Server()); }
void TForm1::POP1Closing() { SelectLastLogLine(); }
void TForm1::POP1Error(std::string& msg) { Log(" POP - " + msg); }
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

void TForm1::CancelPolling() {
  if (cycle_running_) stop_requested_ = true;
  if (!walking_) pop_->Cancel();
}

void TForm1::checkmail() {
  if (cycle_running_) return;
  CycleMark running(cycle_running_);
  stop_requested_ = false;
  processor_.data_folder = data_folder_;

  timer_->stop();
  SetPanel(2, "Collecting");
  // A failure here leaves the cycle at once: the timer stays off and the
  // failure goes to the error report, so polling resumes only by Stop and
  // Start.
  const std::vector<TRequestMail> mails = pop_->ReadRequests();

  if (!mails.empty() && !stop_requested_) {
    walking_ = true;
    try {
      RefreshListNames();
      std::vector<std::string> names;
      for (const QString& name : ListNames()) names.push_back(name.toStdString());
      settings::TRegistry reg;
      WalkRequests(
          names, mails, [&reg](const std::string& name) { return settings::ReadListSettings(reg, name); }, processor_,
          [this] { return stop_requested_; });
    } catch (const std::exception&) {
      Error();
    }
    walking_ = false;
  }

  pop_->ApplyMarks();
  pop_->Disconnect();
  Log(" SMT - SMTP Connection Closed", false);
  Log(" POP - POP3 Connection Closed", false);
  minutes_left_ = interval_minutes_;
  SetPanel(2, QString("Minutes Until Next Event: %1").arg(minutes_left_));
  // Stopped during the walk: the cycle has closed properly, and the window
  // stays idle as Stop left it.
  if (!stop_requested_) timer_->start();
  SetPanel(0, QString("Added - %1").arg(processor_.AddedCount));
  SetPanel(1, QString("Deleted - %1").arg(processor_.DeletedCount));
}

}  // namespace watcher
