#include "newsletter/send_controller.h"

#include <QProgressBar>
#include <QTime>
#include <QSpinBox>
#include <QWidget>
#include <ctime>

#include "newsletter/documents_controller.h"
#include "newsletter/mailer.h"
#include "newsletter/newsletter_content.h"
#include "newsletter/progress_window.h"
#include "newsletter/resume_offer.h"
#include "newsletter/run_journal.h"
#include "newsletter/run_notice.h"
#include "newsletter/run_plan.h"
#include "newsletter/run_summary.h"
#include "newsletter/send_run.h"
#include "newsletter/subscribers_controller.h"
#include "newsletter/window_context.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/version.h"
#include "settings/data_layout.h"
#include "settings/ui/field_help.h"
#include "ui/modal.h"

namespace newsletter {

SendController::SendController(WindowContext& context, QSpinBox* timeout, SubscribersController& subscribers,
                               DocumentsController& documents, settings::FieldHelp& help)
    : context_(context),
      timeout_(timeout),
      subscribers_(subscribers),
      documents_(documents),
      help_(help),
      progform_(new TProgform(context.Window())) {
  progform_->OnStop = [this](QObject*) { Stop(); };
  InstallMailer(MakeSmtpMailer());
}

void SendController::Stop() {
  const bool waiting = run_ && run_->Waiting();
  if (run_) run_->Stop();
  // During a wait no operation is under way: the run ends the connection
  // itself, with QUIT.
  if (!waiting && mailer_) mailer_->Cancel();
}

void SendController::InstallMailer(std::shared_ptr<Mailer> mailer) {
  mailer_ = std::move(mailer);
  if (!mailer_) return;
  mailer_->OnOpen = [this] { SMTP1Open(); };
  mailer_->OnSending = [this] { SMTP1Sending(); };
  mailer_->OnAddressRejected = [this](const std::string& a, const std::string& r, bool& proceed) {
    SMTP1AddressRejected(a, r, proceed);
  };
  mailer_->OnError = [this](const std::string& text) { SMTP1Error(text); };
  mailer_->OnClosed = [this] { SMTP1Closed(); };
  mailer_->OnCancel = [this] { SMTP1Cancel(); };
  mailer_->OnProgress = [this](long long done, long long total) { SMTP1Progress(done, total); };
}

void SendController::SMTP1Open() {
  context_.SetPanel(3, "Opening connection(" + QString::fromStdString(context_.settings.smtp_server) + ")");
}

void SendController::SMTP1Sending() { context_.SetPanel(3, "Sending, please wait..."); }

void SendController::SMTP1AddressRejected(const std::string&, const std::string&, bool&) {
  // The run leaves the refused subscriber out and goes on; the summary
  // names it at the end.
  context_.SetPanel(3, "At least 1 subscriber rejected");
}

void SendController::SMTP1Error(const std::string& text) {
  context_.SetPanel(3, "Error: " + QString::fromStdString(text));
  failure_status_ = context_.Panel(3);
}

void SendController::SMTP1Closed() {
  context_.SetPanel(3, "Idle");
  context_.SetPanel(1, platform::kVersionCaption);
}

void SendController::SMTP1Cancel() { context_.Window()->show(); }

void SendController::SMTP1Progress(long long done, long long total) {
  // In groups the bar counts messages and moves within each; otherwise it
  // counts the bytes of the one message.
  if (state_ != RunState::SendingGroups) progform_->SetProgress(done, total);
  else progform_->SetGroupProgress(groups_sent_, groups_, done, total);
}

void SendController::ReportRun(const RunSummary& summary) {
  summary_ = summary;
  if (summary.EndedEarly()) {
    ErrorContinue();
    context_.SetPanel(3, "Error: " + QString::fromStdString(summary.EndReason()));
  } else {
    context_.SetPanel(3, QString::fromStdString(StatusText(summary)));
  }
  if (NeedsSummary(summary)) {
    SetRunState(RunState::Idle);  // the summary speaks over the main window
    ui::ShowMessage(context_.Window(), summary.refused.empty() && summary.not_delivered.empty() ? ui::MessageKind::Information : ui::MessageKind::Warning,
                    "Send summary", QString::fromStdString(SummaryText(summary)));
  }
}

void SendController::ErrorContinue() {
  context_.Window()->setWindowTitle("Error");
  progform_->hide();
}

void SendController::SetRunState(RunState state) {
  state_ = state;
  progform_->SetWaitNote(QString());
  QWidget* window = context_.Window();
  if (state == RunState::Idle) {
    progform_->hide();
    window->show();
    help_.EndHelp();  // the busy cursor replaced whatever the window had
    subscribers_.HoldReloads(false);
    return;
  }
  // The run sends to the entries it took at its start; the list shown
  // catches up with the file when the run is over.
  subscribers_.HoldReloads(true);
  progform_->SetProgress(0, 0);
  progform_->ProgressBar1->setFormat("%p%");
  progform_->show();
  window->hide();
  window->setCursor(Qt::BusyCursor);
}

void SendController::SendNow1Click() {
  if (state_ != RunState::Idle) return;
  const std::string list = context_.SelectedList();
  const WindowSettings& settings = context_.settings;
  const SendOptions options = ReadSendOptions(list);
  // A signature that cannot be read stops the run before anything changes.
  const std::vector<std::string> signature = SignatureLines(settings.data_folder, list, options.use_signature);

  // The subscribers as the list's file holds them now; a file that cannot
  // be read stops the run here too.
  const lists::Entries entries = subscribers_.EntriesForSend();

  const NewsletterContent content = ComposeNewsletter(documents_.Document(), documents_.BodyLines(),
                                                      documents_.Subject(), documents_.Attachments(), signature,
                                                      settings, list);

  // A run that stopped early on this list is resumed, discarded or left
  // for later before anything changes on screen. A run with nobody to serve
  // keeps no journal and leaves a stopped run's alone (the list file may be
  // back tomorrow).
  const bool journalled = context_.ListCount() != 0 && !list.empty() && !entries.empty();
  const std::string journal_path = datafolder::RunJournal(settings.data_folder, list);
  RunPlan plan{.cancelled = false, .to_send = entries, .run = {}, .served_before = {}};
  if (journalled) {
    const RunIdentity fresh = FreshRunIdentity(list, content, options.Mode(), entries.size());
    plan = PlanRun(context_.Window(), journal_path, entries, fresh, resume_chosen_list_ == list);
    if (plan.cancelled) return;
    resume_chosen_list_.clear();
  }

  failure_status_.clear();
  context_.ShowListCaption();  // an earlier run's "Error" is over
  SetRunState(options.Mode() == SendMode::Single ? RunState::SendingOne : RunState::SendingGroups);
  SendRun run(plan.to_send);

  if (context_.ListCount() == 0) {  // no mailing list exists at all
    SetRunState(RunState::Idle);
    return;
  }

  std::unique_ptr<TRunJournal> journal;
  bool sent = false;
  QString notice;
  try {
    if (!mailer_) throw platform::Exception("No mail client is set up for sending.");
    if (journalled) journal = StartJournal(run, *mailer_, journal_path, plan);
    mailer_->SetSender(settings.sender_name, settings.sender_address);
    mailer_->SetServer(settings.smtp_server);
    mailer_->SetSecurity(settings.smtp_security);
    // Attachments are read once for the whole run; an unreadable one ends
    // the run like any other failure, with the window back.
    LoadContent(*mailer_, content);
    mailer_->SetTimeOut(timeout_->value());
    const SendMode mode = options.Mode();
    const bool counted = mode != SendMode::Single;
    run.SetRetryPolicy(retry_);
    run.SetProgressHook([&](const RunProgress& p) {
      if (!counted) return;
      context_.SetPanel(2, QString("Progress: %1 of %2").arg(p.entries_done).arg(p.entries));
      groups_ = p.parts;
      groups_sent_ = p.parts_done;
      progform_->SetGroupProgress(groups_sent_, groups_, 0, 0);
    });
    run.SetWaitHook([&](int ms, const std::string& why) {
      if (ms == 0) return progform_->SetWaitNote(QString());
      const std::string when = QTime::currentTime().addMSecs(ms).toString("HH:mm:ss").toStdString();
      progform_->SetWaitNote(QString::fromStdString(WaitNote(when, why)));
    });
    if (counted) {
      groups_ = mode == SendMode::Grouped ? run.GroupCount(options.group_size) : run.Total();
      groups_sent_ = 0;
      progform_->SetGroupProgress(0, groups_, 0, 0);
    }
    run_ = &run;
    struct Forget {
      SendRun*& run;
      ~Forget() { run = nullptr; }
    } forget{run_};
    const RunSummary summary =
        run.Run(*mailer_, mode, settings.sender_address, options.group_size, options.messages_per_minute);
    CloseJournalAfterRun(journal.get(), plan, summary);
    ReportRun(summary);
    sent = !summary.EndedEarly();
    notice = sent ? SentNoticeText(summary) : QString();
  } catch (const std::exception& e) {
    CloseStoppedJournal(journal.get(), plan);
    ErrorContinue();
    // The client's closing notice ("Idle") must not be the last word on a
    // failed run: show what went wrong, also for failures the client did not
    // report itself (an unreadable attachment, an empty list).
    context_.SetPanel(3, failure_status_.isEmpty() ? "Error: " + QString::fromUtf8(e.what()) : failure_status_);
  } catch (...) {
    CloseStoppedJournal(journal.get(), plan);
    ErrorContinue();
    context_.SetPanel(3, failure_status_.isEmpty() ? QString("Error: unexpected failure") : failure_status_);
  }
  NotifyRunEnd(progform_->Watched(), sent, notice, context_.Panel(3));
  SetRunState(RunState::Idle);
}


void SendController::OfferStoppedRun() {
  const std::string list = context_.SelectedList();
  if (list.empty() || context_.ListCount() == 0) return;
  const std::string path = datafolder::RunJournal(context_.settings.data_folder, list);
  if (!platform::FileExists(path)) return;
  if (OfferAtStart(context_.Window(), path, subscribers_.EntriesForSend()) == StartAnswer::Resume)
    resume_chosen_list_ = list;
}

}  // namespace newsletter
