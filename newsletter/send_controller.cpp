#include "newsletter/send_controller.h"

#include <QProgressBar>
#include <QSpinBox>
#include <QWidget>

#include "newsletter/documents_controller.h"
#include "newsletter/mailer.h"
#include "newsletter/newsletter_content.h"
#include "newsletter/progress_window.h"
#include "newsletter/send_run.h"
#include "newsletter/subscribers_controller.h"
#include "newsletter/window_context.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/version.h"
#include "settings/ui/field_help.h"

namespace newsletter {

SendController::SendController(WindowContext& context, QSpinBox* timeout, SubscribersController& subscribers,
                               DocumentsController& documents, settings::FieldHelp& help)
    : context_(context),
      timeout_(timeout),
      subscribers_(subscribers),
      documents_(documents),
      help_(help),
      progform_(new TProgform(context.Window())) {
  progform_->OnStop = [this](QObject*) {
    if (mailer_) mailer_->Cancel();
  };
  InstallMailer(MakeSmtpMailer());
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
  // One refused subscriber fails the message: proceed stays false.
  context_.SetPanel(3, "At least 1 subscriber rejected");
  failure_status_ = context_.Panel(3);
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

void SendController::ErrorContinue() {
  context_.Window()->setWindowTitle("Error");
  progform_->hide();
}

void SendController::SetRunState(RunState state) {
  state_ = state;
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

  failure_status_.clear();
  SetRunState(options.grouped ? RunState::SendingGroups : RunState::SendingOne);
  SendRun run(entries);

  if (context_.ListCount() == 0) {  // no mailing list exists at all
    SetRunState(RunState::Idle);
    return;
  }
  const NewsletterContent content = ComposeNewsletter(documents_.Document(), documents_.BodyLines(),
                                                      documents_.Subject(), documents_.Attachments(), signature,
                                                      settings, list);

  try {
    if (!mailer_) throw platform::Exception("No mail client is set up for sending.");
    mailer_->SetSender(settings.sender_name, settings.sender_address);
    mailer_->SetServer(settings.smtp_server);
    mailer_->SetSecurity(settings.smtp_security);
    // Attachments are read once for the whole run; an unreadable one ends
    // the run like any other failure, with the window back.
    LoadContent(*mailer_, content);
    mailer_->SetTimeOut(timeout_->value());
    if (options.grouped) {
      const int groups = run.GroupCount();
      int sent = 0;
      progform_->SetProgress(0, groups);
      run.RunGrouped(*mailer_, settings.sender_address, [&](int taken, int total) {
        context_.SetPanel(2, QString("Progress: %1 of %2").arg(taken).arg(total));
        progform_->SetProgress(++sent, groups);
      });
    } else {
      run.RunSingle(*mailer_, settings.sender_address);
    }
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
