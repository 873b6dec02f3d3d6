#include "watcher/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

#include "platform/shell.h"
#include "settings/data_layout.h"
#include "settings/ui/list_names_watch.h"
#include "settings/ui/options_form.h"
#include "ui/modal.h"
#include "watcher/sifter_icon.h"
#include "ui/open_document.h"

namespace watcher {

namespace {
constexpr int kMinuteMs = 60000;
}  // namespace

TForm1::TForm1(QWidget* parent, std::unique_ptr<TTrayIconBackend> backend, std::unique_ptr<TRequestMailbox> mailbox,
               std::unique_ptr<TReplySender> replies)
    : QMainWindow(parent),
      cycle_(std::move(mailbox), std::move(replies)) {
  setObjectName("Form1");
  setWindowTitle("The Sifter");
  setWindowIcon(SifterIcon());
  // A fixed frame with a minimise button only: the window is closed through
  // its Close command, which cancels a running poll first.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
  BuildToolBar();
  BuildPanels();
  BuildStatusBar();
  BuildPopupMenu();
  FitWindow();

  timer_ = new QTimer(this);
  timer_->setObjectName("Timer1");
  timer_->setInterval(kMinuteMs);
  connect(timer_, &QTimer::timeout, this, [this] { Timer1Timer(); });

  tray_icon_ = std::make_unique<TTrayIcon>(backend ? std::move(backend) : MakeSystemTrayBackend());
  tray_icon_->SetIcon(SifterIcon());
  tray_icon_->SetToolTip("The Sifter (inactive)");
  tray_icon_->SetPopupMenu(popup_menu_);
  tray_icon_->OnDblClick = [this](QObject* sender) { TrayIcon1DblClick(sender); };

  ShowErrorReport = [this](const std::string& text) {
    ui::ShowMessage(this, ui::MessageKind::Error, "The Sifter", QString::fromStdString(text));
  };
  EndApplication = [] { QApplication::quit(); };

  if (const QScreen* screen = QApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  WireCycle();
  FormCreate();
  // Lists the other program creates or deletes show up without a restart.
  new settings::TListNamesWatch(this, [this](const auto&) { RefreshListNames(); });

  // Created after the window, as at every program start: it reads the
  // options now, and again each time it opens.
  options_form_ = new settings::TOptionsForm(this);
  options_form_->setObjectName("OptionsForm");
  options_form_->Load();
  ShowRunState();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  cycle_.Processor().AddedCount = 0;
  cycle_.Processor().DeletedCount = 0;
  Defaults();
}

void TForm1::ShowAtStart() {
  // Without a notification area a hidden window could never be brought back.
  if (start_in_tray_ && tray_icon_->Available()) {
    tray_icon_->SetActive(true);
  } else {
    show();
  }
}

// --- commands -------------------------------------------------------------

void TForm1::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    if (run_state_ != TRunState::Closing && ShowErrorReport) ShowErrorReport(e.what());
  }
}

void TForm1::startbuttonClick() {
  Guarded([this] { Start(); });
}

void TForm1::start1Click() { Guarded([this] { Start(); }); }

void TForm1::Start() {
  // The menu's Start stays live while the button is not: between cycles it
  // polls at once, but a second cycle never starts inside a running one.
  if (run_state_ != TRunState::Idle && run_state_ != TRunState::Waiting) return;
  // The service (sifter --headless) may be watching this mailbox already.
  if (!data_folder_.empty() && !watch_lock_.Take(datafolder::WatchLock(data_folder_), "the window")) {
    Log(" ERR - " + watch_lock_.Refusal());
    throw std::runtime_error(watch_lock_.Refusal());
  }
  cycle_.PollFailures().Clear();
  Log(" Started Sifting");
  checkmail();
}

void TForm1::stopbuttonClick() {
  Guarded([this] { Stop(); });
}

void TForm1::Stop1Click() {
  if (stop_button_->isEnabled()) stopbuttonClick();
}

void TForm1::Stop() {
  switch (run_state_) {
    case TRunState::Polling:
      SetRunState(TRunState::Stopping);
      cycle_.Cancel();
      break;
    case TRunState::Walking:
      // No mailbox operation waits now; the connection carries the marks,
      // so the cycle ends after the request in hand, marks applied.
      SetRunState(TRunState::Stopping);
      break;
    case TRunState::Waiting:
      SetRunState(TRunState::Idle);
      break;
    default:
      return;
  }
  Log(" Stopped Sifting");
}

bool TForm1::CycleRunning() const {
  return run_state_ == TRunState::Polling || run_state_ == TRunState::Walking || run_state_ == TRunState::Stopping;
}

void TForm1::SetRunState(TRunState state) {
  run_state_ = state;
  // An idle window watches nothing: the service may take over.
  if (state == TRunState::Idle) watch_lock_.Release();
  ShowRunState();
}

void TForm1::ShowRunState() {
  const TRunView view = ViewOf(run_state_, minutes_left_, PollFailures());
  start_button_->setEnabled(view.start);
  stop_button_->setEnabled(view.stop);
  options_button_->setEnabled(view.options);
  close_button_->setEnabled(view.close);
  stop_item_->setEnabled(view.stop);
  if (!view.timer) {
    timer_->stop();
  } else if (!timer_->isActive()) {
    timer_->start();
  }
  SetPanel(2, QString::fromStdString(view.status));
  // The whole reason, which the tray tooltip may have to cut.
  const TPollFailures& poll_failures = PollFailures();
  const bool failing = run_state_ != TRunState::Idle && poll_failures.Failing();
  panels_[2]->setToolTip(
      failing ? QString::fromStdString(FailedPolls(poll_failures.Count()) + ", the last: " + poll_failures.Reason())
              : QString());
  setWindowTitle(QString::fromStdString(view.caption));
  if (tray_icon_->ToolTip() != view.tooltip) tray_icon_->SetToolTip(view.tooltip);
}

void TForm1::optionsbuttonClick() {
  Guarded([this] {
    options_form_->Execute();
    Defaults();
  });
}

void TForm1::ToolButton1Click() {
  ui::OpenOrSay(this, "the log", "notepad.exe", datafolder::LogFile(data_folder_), data_folder_);
}

void TForm1::StartPenwright1Click() {
  ui::OpenOrSay(this, "Penwright", datafolder::PenwrightProgram(data_folder_), "", data_folder_);
}

void TForm1::traybuttonClick() {
  start_in_tray_ = false;
  if (isVisible() && !tray_icon_->Available()) {
    // No notification area: put the window away where it can be found again.
    showMinimized();
  } else if (isVisible()) {
    tray_icon_->SetActive(true);
    hide();
  } else {
    tray_icon_->SetActive(false);
    show();
  }
}

void TForm1::closebuttonClick() {
  const bool polling = run_state_ == TRunState::Polling;
  // Nothing that fails from here on is reported: the user is leaving.
  SetRunState(TRunState::Closing);
  if (polling) cycle_.Cancel();
  if (EndApplication) EndApplication();
}

void TForm1::TrayIcon1DblClick(QObject*) {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  activateWindow();
  tray_icon_->SetActive(false);
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->ignore();
  closebuttonClick();
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) FormResize();
}

void TForm1::FormResize() {
  if (isMinimized()) tray_icon_->SetActive(true);
}

}  // namespace watcher
