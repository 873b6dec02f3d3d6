#include "newsletter/send_controller.h"

#include <QProgressBar>
#include <QTime>
#include <QSpinBox>
#include <QWidget>

#include "newsletter/documents_controller.h"
#include "newsletter/mailer.h"
#include "newsletter/progress_window.h"
#include "newsletter/run_summary.h"
#include "newsletter/send_run.h"
#include "newsletter/subscribers_controller.h"
#include "newsletter/window_context.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/version.h"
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
  // In groups the bar counts groups; otherwise the bytes of the one message.
  if (state_ != RunState::SendingGroups) progform_->SetProgress(done, total);
}

void SendController::ReportRun(const RunSummary& summary) {
  summary_ = summary;
  if (summary.stopped || !summary.failure.empty()) {
    ErrorContinue();
    const QString what = summary.failure.empty() ? QString("Stopped") : QString::fromStdString(summary.failure);
    context_.SetPanel(3, "Error: " + what);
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
  progform_->ProgressBar1->setFormat(state == RunState::SendingGroups ? "%v of %m messages" : "%p%");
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

  // The appended lines go into the message only: the editor keeps the text
  // as written, so a second run does not repeat them.
  std::vector<std::string> body = documents_.BodyLines();
  body.insert(body.end(), signature.begin(), signature.end());

  failure_status_.clear();
  SetRunState(options.Mode() == SendMode::Single ? RunState::SendingOne : RunState::SendingGroups);
  SendRun run(entries);

  if (context_.ListCount() == 0) {  // no mailing list exists at all
    SetRunState(RunState::Idle);
    return;
  }
  if (settings.footer_flag) {
    const auto footer = FooterLines(settings.watched_address, settings.unsubscribe_keyword);
    body.insert(body.end(), footer.begin(), footer.end());
  }

  try {
    if (!mailer_) throw platform::Exception("No mail client is set up for sending.");
    mailer_->SetSender(settings.sender_name, settings.sender_address);
    mailer_->SetServer(settings.smtp_server);
    mailer_->SetSecurity(settings.smtp_security);
    // Attachments are read once for the whole run; an unreadable one ends
    // the run like any other failure, with the window back.
    mailer_->SetAttachments(documents_.Attachments());
    mailer_->SetBody(body);
    mailer_->SetSubject(platform::CutShortString(documents_.Subject()));
    mailer_->SetTimeOut(timeout_->value());
    const SendMode mode = options.Mode();
    const bool counted = mode != SendMode::Single;
    run.SetRetryPolicy(retry_);
    run.SetProgressHook([&](const RunProgress& p) {
      if (!counted) return;
      context_.SetPanel(2, QString("Progress: %1 of %2").arg(p.entries_done).arg(p.entries));
      progform_->SetProgress(p.parts_done, p.parts);
    });
    run.SetWaitHook([&](int ms, const std::string& why) {
      if (ms == 0) return progform_->SetWaitNote(QString());
      const QString when = QTime::currentTime().addMSecs(ms).toString("HH:mm:ss");
      progform_->SetWaitNote(why.empty() ? "The next message goes at " + when
                                         : "Trying again at " + when + " (" + QString::fromStdString(why) + ")");
    });
    if (counted) progform_->SetProgress(0, mode == SendMode::Grouped ? run.GroupCount(options.group_size) : run.Total());
    run_ = &run;
    struct Forget {
      SendRun*& run;
      ~Forget() { run = nullptr; }
    } forget{run_};
    const RunSummary summary =
        run.Run(*mailer_, mode, settings.sender_address, options.group_size, options.messages_per_minute);
    ReportRun(summary);
  } catch (const std::exception& e) {
    ErrorContinue();
    // The client's closing notice ("Idle") must not be the last word on a
    // failed run: show what went wrong, also for failures the client did not
    // report itself (an unreadable attachment, an empty list).
    context_.SetPanel(3, failure_status_.isEmpty() ? "Error: " + QString::fromUtf8(e.what()) : failure_status_);
  } catch (...) {
    ErrorContinue();
    context_.SetPanel(3, failure_status_.isEmpty() ? QString("Error: unexpected failure") : failure_status_);
  }
  SetRunState(RunState::Idle);
}

}  // namespace newsletter
