#include "watcher/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "platform/shell.h"
#include "settings/data_layout.h"
#include "settings/ui/list_names_watch.h"
#include "settings/ui/options_form.h"
#include "ui/modal.h"
#include "watcher/sifter_icon.h"

namespace watcher {

namespace {
constexpr int kMinuteMs = 60000;
}  // namespace

TForm1::TForm1(QWidget* parent, std::unique_ptr<TTrayIconBackend> backend, std::unique_ptr<TRequestMailbox> mailbox,
               std::unique_ptr<TReplySender> replies)
    : QMainWindow(parent),
      pop_(mailbox ? std::move(mailbox) : MakePopMailbox()),
      smtp_(replies ? std::move(replies) : MakeSmtpReplySender()) {
  setObjectName("Form1");
  setWindowTitle("The Sifter");
  setWindowIcon(SifterIcon());
  // A fixed frame with a minimise button only: the window is closed through
  // its Close command, which cancels a running poll first.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
  setFixedSize(310, 229);

  BuildToolBar();
  BuildPanels();
  BuildStatusBar();
  BuildPopupMenu();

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

  WireMailEvents();
  FormCreate();
  // Lists the other program creates or deletes show up without a restart.
  new settings::TListNamesWatch(this, [this](const auto&) { RefreshListNames(); });

  // Created after the window, as at every program start: it reads the
  // options now, and again each time it opens.
  options_form_ = new settings::TOptionsForm(this);
  options_form_->setObjectName("OptionsForm");
  options_form_->Load();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  smtp_error_logged_ = false;
  processor_.AddedCount = 0;
  processor_.DeletedCount = 0;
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
    if (!closing_ && ShowErrorReport) ShowErrorReport(e.what());
  }
}

void TForm1::startbuttonClick() {
  Guarded([this] { Start(); });
}

void TForm1::start1Click() {
  // The menu item stays live during a cycle, but a second cycle must never
  // start inside the first one.
  if (cycle_running_) return;
  Guarded([this] { Start(); });
}

void TForm1::Start() {
  if (cycle_running_) return;
  start_button_->setEnabled(false);
  stop_button_->setEnabled(true);
  setWindowTitle("The Sifter");
  tray_icon_->SetToolTip("The Sifter");
  options_button_->setEnabled(false);
  close_button_->setEnabled(false);
  Log(" Started Sifting");
  checkmail();
  if (!stop_requested_) timer_->start();
}

void TForm1::stopbuttonClick() {
  Guarded([this] { Stop(); });
}

void TForm1::Stop1Click() {
  if (stop_button_->isEnabled()) stopbuttonClick();
}

void TForm1::Stop() {
  CancelPolling();
  close_button_->setEnabled(true);
  options_button_->setEnabled(true);
  Log(" Stopped Sifting");
  timer_->stop();
  start_button_->setEnabled(true);
  stop_button_->setEnabled(false);
}

void TForm1::optionsbuttonClick() {
  Guarded([this] {
    options_form_->Execute();
    Defaults();
  });
}

void TForm1::ToolButton1Click() {
  platform::OpenWithShell("notepad.exe", datafolder::LogFile(data_folder_), data_folder_, 1);
}

void TForm1::StartPenwright1Click() {
  platform::OpenWithShell(datafolder::PenwrightProgram(data_folder_), "", data_folder_, 1);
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
  closing_ = true;
  CancelPolling();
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
