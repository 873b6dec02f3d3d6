// The send run: the newsletter to every subscriber of the selected list.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTextEdit>

#include "newsletter/mailer.h"
#include "newsletter/main_window.h"
#include "newsletter/progress_window.h"
#include "newsletter/send_run.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/version.h"

namespace newsletter {

namespace {

// The editor's text as plain lines; an empty editor has none, so appended
// lines start at the top as they would in the editor itself.
std::vector<std::string> EditorLines(const QTextEdit& editor) {
  QString text = editor.toPlainText();
  std::vector<std::string> lines;
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace

void TForm1::InstallMailer(std::shared_ptr<Mailer> mailer) {
  Mailer1 = std::move(mailer);
  if (!Mailer1) return;
  Mailer1->OnOpen = [this] { SMTP1Open(); };
  Mailer1->OnSending = [this] { SMTP1Sending(); };
  Mailer1->OnAddressRejected = [this](const std::string& a, const std::string& r, bool& proceed) {
    SMTP1AddressRejected(a, r, proceed);
  };
  Mailer1->OnError = [this](const std::string& text) { SMTP1Error(text); };
  Mailer1->OnClosed = [this] { SMTP1Closed(); };
  Mailer1->OnCancel = [this] { SMTP1Cancel(); };
  Mailer1->OnProgress = [this](long long done, long long total) { SMTP1Progress(done, total); };
}

void TForm1::SMTP1Open() { SetPanel(3, "Opening connection(" + QString::fromStdString(smtp_server_) + ")"); }
void TForm1::SMTP1Sending() { SetPanel(3, "Sending, please wait..."); }

void TForm1::SMTP1AddressRejected(const std::string&, const std::string&, bool& proceed) {
  // One refused subscriber fails the message: proceed stays false.
  SetPanel(3, "At least 1 subscriber rejected");
  failure_status_ = Panel(3);
}

void TForm1::SMTP1Error(const std::string& text) {
  SetPanel(3, "Error: " + QString::fromStdString(text));
  failure_status_ = Panel(3);
}

void TForm1::SMTP1Closed() {
  SetPanel(3, "Idle");
  SetPanel(1, platform::kVersionCaption);
}

void TForm1::SMTP1Cancel() { show(); }

void TForm1::SMTP1Progress(long long done, long long total) {
  // In groups the bar counts groups; otherwise the bytes of the one message.
  if (!grouped_run_) Progform->SetProgress(done, total);
}

void TForm1::ErrorContinue() {
  setWindowTitle("Error");
  Progform->hide();
}

void TForm1::SendNow1Click() {
  if (sending_) return;
  const std::string list = SelectedList();
  const SendOptions options = ReadSendOptions(list);
  // A signature that cannot be read stops the run before anything changes.
  const std::vector<std::string> signature = SignatureLines(data_folder_, list, options.use_signature);

  // The appended lines go into the message only: the editor keeps the text
  // as written, so a second run does not repeat them.
  std::vector<std::string> body = EditorLines(*RichEdit1);
  body.insert(body.end(), signature.begin(), signature.end());

  sending_ = true;
  grouped_run_ = options.grouped;
  failure_status_.clear();
  Progform->SetProgress(0, 0);
  Progform->ProgressBar1->setFormat(options.grouped ? "%v of %m messages" : "%p%");
  Progform->show();
  hide();
  SendRun run(Subscribers());
  setCursor(Qt::BusyCursor);

  auto finish = [this] {
    Progform->hide();
    show();
    endhelp();  // the busy cursor replaced whatever the window had
    sending_ = false;
  };

  if (ComboBox2->count() == 0) {  // no mailing list exists at all
    finish();
    return;
  }
  if (footer_flag_) {
    auto footer = FooterLines(monitor_, unsubscribe_keyword_);
    body.insert(body.end(), footer.begin(), footer.end());
  }

  try {
    if (!Mailer1) throw platform::Exception("No mail client is set up for sending.");
    Mailer1->SetSender(sender_name_, sender_address_);
    Mailer1->SetServer(smtp_server_);
    // Attachments are read once for the whole run; an unreadable one ends
    // the run like any other failure, with the window back.
    Mailer1->SetAttachments(Attachments());
    Mailer1->SetBody(body);
    Mailer1->SetSubject(platform::CutShortString(Edit1->text().toStdString()));
    Mailer1->SetTimeOut(SpinEdit1->value());
    if (options.grouped) {
      const int groups = run.GroupCount();
      int sent = 0;
      Progform->SetProgress(0, groups);
      run.RunGrouped(*Mailer1, sender_address_, [&](int taken, int total) {
        SetPanel(2, QString("Progress: %1 of %2").arg(taken).arg(total));
        Progform->SetProgress(++sent, groups);
      });
    } else {
      run.RunSingle(*Mailer1, sender_address_);
    }
  } catch (const std::exception& e) {
    ErrorContinue();
    // The client's closing notice ("Idle") must not be the last word on a
    // failed run: show what went wrong, also for failures the client did not
    // report itself (an unreadable attachment, an empty list).
    SetPanel(3, failure_status_.isEmpty() ? "Error: " + QString::fromUtf8(e.what()) : failure_status_);
  } catch (...) {
    ErrorContinue();
    SetPanel(3, failure_status_.isEmpty() ? QString("Error: unexpected failure") : failure_status_);
  }
  finish();
}

}  // namespace newsletter
