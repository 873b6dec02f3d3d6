// "Send a &Test": the newsletter as the list's subscribers would get it, to
// the list's return address alone, so the user sees it in a mail client
// before the list does. It reads no subscriber and writes nothing.
#include <QString>
#include <QSpinBox>

#include "newsletter/documents_controller.h"
#include "newsletter/mailer.h"
#include "newsletter/newsletter_content.h"
#include "newsletter/send_controller.h"
#include "newsletter/send_run.h"
#include "newsletter/window_context.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace newsletter {

void SendController::SendTest1Click() {
  if (state_ != RunState::Idle) return;
  if (context_.ListCount() == 0) return;  // no mailing list exists at all
  const std::string list = context_.SelectedList();
  const WindowSettings& settings = context_.settings;
  const std::string to = platform::TrimBlanks(settings.sender_address);
  if (to.empty()) {
    context_.SetPanel(3, "Error: the list has no return address to send a test to");
    return;
  }
  const SendOptions options = ReadSendOptions(list);

  failure_status_.clear();
  SetRunState(RunState::SendingTest);
  try {
    // An unreadable signature fails the test as it would fail the run.
    const std::vector<std::string> signature = SignatureLines(settings.data_folder, list, options.use_signature);
    const NewsletterContent content = ComposeNewsletter(documents_.Document(), documents_.BodyLines(),
                                                        documents_.Subject(), documents_.Attachments(), signature,
                                                        settings, list);
    if (!mailer_) throw platform::Exception("No mail client is set up for sending.");
    mailer_->SetSender(settings.sender_name, settings.sender_address);
    mailer_->SetServer(settings.smtp_server);
    mailer_->SetSecurity(settings.smtp_security);
    LoadContent(*mailer_, content);
    mailer_->SetTimeOut(timeout_->value());
    SendToReturnAddress(*mailer_, to);
    context_.SetPanel(3, "Test sent to " + QString::fromStdString(to));
  } catch (const std::exception& e) {
    ErrorContinue();
    context_.SetPanel(3, failure_status_.isEmpty() ? "Error: " + QString::fromUtf8(e.what()) : failure_status_);
  } catch (...) {
    ErrorContinue();
    context_.SetPanel(3, failure_status_.isEmpty() ? QString("Error: unexpected failure") : failure_status_);
  }
  SetRunState(RunState::Idle);
}

}  // namespace newsletter
