// The send run in the window: "Send N&ow" takes the newsletter (subject,
// body, attachments) and the subscribers as the list's file holds them at
// the start, hides the main window behind
// the progress window, hands the messages to the mailer (send_run.h decides
// who gets which message) and shows the client's events in the status bar.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "newsletter/send_run.h"

class QSpinBox;

namespace settings {
class FieldHelp;
}

namespace newsletter {

class DocumentsController;
class Mailer;
class SubscribersController;
class TProgform;
class WindowContext;

// What the window is doing. Idle between runs; while a run sends, the main
// window is hidden and the progress window shown.
enum class RunState {
  Idle,
  SendingOne,     // one message, every subscriber a blind copy
  SendingGroups,  // one message per group, or per subscriber
  SendingTest,    // the newsletter to the list's return address only
};

class SendController {
 public:
  // Creates the progress window on the context's window and installs the
  // program's SMTP mailer.
  SendController(WindowContext& context, QSpinBox* timeout, SubscribersController& subscribers,
                 DocumentsController& documents, settings::FieldHelp& help);

  RunState State() const { return state_; }

  // "Send N&ow". Does nothing while a run is going on.
  void SendNow1Click();
  // "Send a &Test" (test_send.cpp): the newsletter exactly as the list's
  // subscribers would get it (headers, footer, attachments, formatting), to
  // the list's return address alone. The list and its file are not read.
  // Does nothing while a run is going on.
  void SendTest1Click();
  // At start: the selected list's stopped run, when there is one, is
  // offered for resuming (resume_offer.h).
  void OfferStoppedRun();
  // A failed run: caption "Error", progress window gone.
  void ErrorContinue();

  // The mailer of the run and its events; tests install a recording one.
  void InstallMailer(std::shared_ptr<Mailer> mailer);
  const std::shared_ptr<Mailer>& CurrentMailer() const { return mailer_; }

  // Events of the SMTP client.
  void SMTP1Open();
  void SMTP1Sending();
  void SMTP1AddressRejected(const std::string& address, const std::string& reply, bool& proceed);
  void SMTP1Error(const std::string& text);
  void SMTP1Closed();
  void SMTP1Cancel();
  void SMTP1Progress(long long done, long long total);

  TProgform& Progform() { return *progform_; }
  // How the runs retry what a server refuses for now (tests shorten it).
  void SetRetryPolicy(RetryPolicy policy) { retry_ = std::move(policy); }
  // How the last run went.
  const RunSummary& LastSummary() const { return summary_; }

 private:
  // The one place the run state changes, with what each state shows.
  void SetRunState(RunState state);
  // The status bar and, when somebody missed the newsletter, the summary.
  void ReportRun(const RunSummary& summary);
  // "&Stop !!!": a wait between messages ends at once; a message under way
  // is cancelled.
  void Stop();

  WindowContext& context_;
  QSpinBox* timeout_;
  SubscribersController& subscribers_;
  DocumentsController& documents_;
  settings::FieldHelp& help_;
  TProgform* progform_;
  std::shared_ptr<Mailer> mailer_;
  RunState state_ = RunState::Idle;
  QString failure_status_;  // what the client reported of this run's failure
  std::string resume_chosen_list_;  // Resume was answered at start for this list
  int groups_ = 0;                  // messages of a grouped run, and how many are out
  int groups_sent_ = 0;
  RetryPolicy retry_;
  SendRun* run_ = nullptr;  // the run under way
  RunSummary summary_;
};

}  // namespace newsletter
