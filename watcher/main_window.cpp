#include "watcher/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QLayout>
#include <QVBoxLayout>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/string_list.h"
#include "settings/registry.h"
#include "watcher/log_line.h"
#include "watcher/sifter_icon.h"
#include "watcher/tray_icon.h"

namespace watcher {

namespace {

constexpr const char* kOptionsKey = "\\Software\\Penwright\\Options";
constexpr const char* kListsKey = "\\Software\\Penwright\\Mailing Lists";
constexpr int kMinuteMs = 60000;

QToolButton* AddButton(QToolBar* bar, const char* name, const QString& caption, QStyle::StandardPixmap pixmap) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(caption);
  button->setIcon(bar->style()->standardIcon(pixmap));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  // Six captions share the 310-pixel bar: each button is as wide as its
  // caption needs and no wider.
  button->setFixedWidth(std::max(40, button->fontMetrics().horizontalAdvance(caption) + 10));
  bar->addWidget(button);
  return button;
}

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
    QMessageBox::critical(this, "The Sifter", QString::fromStdString(text));
  };
  EndApplication = [] { QApplication::quit(); };

  if (const QScreen* screen = QApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  WireMailEvents();

  // FormCreate
  smtp_error_logged_ = false;
  processor_.AddedCount = 0;
  processor_.DeletedCount = 0;
  Defaults();
}

TForm1::~TForm1() = default;

void TForm1::BuildToolBar() {
  tool_bar_ = new QToolBar(this);
  tool_bar_->setObjectName("ToolBar1");
  tool_bar_->setMovable(false);
  tool_bar_->setFloatable(false);
  tool_bar_->setIconSize(QSize(16, 16));
  tool_bar_->setContextMenuPolicy(Qt::PreventContextMenu);
  tool_bar_->setContentsMargins(0, 0, 0, 0);
  tool_bar_->layout()->setSpacing(1);
  tool_bar_->setStyleSheet("QToolBar { padding: 0px; spacing: 1px; } QToolButton { padding: 1px; }");
  addToolBar(Qt::TopToolBarArea, tool_bar_);

  start_button_ = AddButton(tool_bar_, "startbutton", "Start", QStyle::SP_MediaPlay);
  stop_button_ = AddButton(tool_bar_, "stopbutton", "Stop", QStyle::SP_MediaStop);
  options_button_ = AddButton(tool_bar_, "optionsbutton", "Options", QStyle::SP_FileDialogDetailedView);
  // The caption is the one users know from the earlier releases.
  log_button_ = AddButton(tool_bar_, "ToolButton1", "Veiw Log", QStyle::SP_FileDialogContentsView);
  tray_button_ = AddButton(tool_bar_, "traybutton", "Tray", QStyle::SP_TitleBarMinButton);
  close_button_ = AddButton(tool_bar_, "closebutton", "Close", QStyle::SP_DialogCloseButton);
  stop_button_->setEnabled(false);

  connect(start_button_, &QToolButton::clicked, this, [this] { startbuttonClick(); });
  connect(stop_button_, &QToolButton::clicked, this, [this] { stopbuttonClick(); });
  connect(options_button_, &QToolButton::clicked, this, [this] { optionsbuttonClick(); });
  connect(log_button_, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
  connect(tray_button_, &QToolButton::clicked, this, [this] { traybuttonClick(); });
  connect(close_button_, &QToolButton::clicked, this, [this] { closebuttonClick(); });
}

void TForm1::BuildPanels() {
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);

  splitter_ = new QSplitter(Qt::Vertical, panel);
  splitter_->setObjectName("Splitter1");
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(4);
  list_box1_ = new QListWidget(splitter_);
  list_box1_->setObjectName("ListBox1");
  list_box2_ = new QListWidget(splitter_);
  list_box2_->setObjectName("ListBox2");
  splitter_->addWidget(list_box1_);
  splitter_->addWidget(list_box2_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({56, 1000});
  layout->addWidget(splitter_);
  setCentralWidget(panel);
}

void TForm1::BuildStatusBar() {
  auto* bar = new QStatusBar(this);
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(false);
  // The countdown text must fit beside the two counters in the fixed window.
  QFont small = bar->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  bar->setFont(small);
  const char* texts[3] = {"Added - 0", "Deleted - 0", "Currently Idle"};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(texts[i], bar);
    panels_[i]->setObjectName(QString("Panel%1").arg(i));
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_[i]->setContentsMargins(1, 0, 1, 0);
    if (i < 2) {
      panels_[i]->setFixedWidth(75);
      bar->addWidget(panels_[i]);
    } else {
      // The last panel takes the rest of the bar: the countdown text is
      // longer than its nominal width.
      panels_[i]->setAlignment(Qt::AlignCenter);
      panels_[i]->setMinimumWidth(50);
      bar->addWidget(panels_[i], 1);
    }
  }
  setStatusBar(bar);
}

void TForm1::BuildPopupMenu() {
  popup_menu_ = new QMenu(this);
  popup_menu_->setObjectName("PopupMenu1");
  start_item_ = popup_menu_->addAction("Start", this, [this] { start1Click(); });
  start_item_->setObjectName("start1");
  stop_item_ = popup_menu_->addAction("Stop", this, [this] { Stop1Click(); });
  stop_item_->setObjectName("Stop1");
  popup_menu_->addSeparator();
  popup_menu_->addAction("Options", this, [this] { Options1Click(); })->setObjectName("Options1");
  popup_menu_->addSeparator();
  popup_menu_->addAction("Penwright", this, [this] { StartPenwright1Click(); })->setObjectName("StartPenwright1");
  popup_menu_->addSeparator();
  popup_menu_->addAction("Close", this, [this] { Close1Click(); })->setObjectName("Close1");

  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_menu_->popup(mapToGlobal(at)); });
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
    if (ShowOptionsDialog) ShowOptionsDialog();
    Defaults();
  });
}

void TForm1::ToolButton1Click() {
  platform::OpenWithShell("notepad.exe", data_folder_ + "\\sifter.log", data_folder_, 1);
}

void TForm1::StartPenwright1Click() {
  platform::OpenWithShell(data_folder_ + "\\penwright.exe", "", data_folder_, 1);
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
  if (event->type() == QEvent::WindowStateChange && isMinimized()) tray_icon_->SetActive(true);
}

// --- the minute timer and the log ------------------------------------------

void TForm1::Timer1Timer() {
  Guarded([this] {
    SaveLog();
    --minutes_left_;
    SetPanel(2, QString("Minutes Until Next Event: %1").arg(minutes_left_));
    if (minutes_left_ == 0) checkmail();
    SaveLog();
  });
}

void TForm1::SaveLog() {
  platform::TStringList lines;
  for (int i = 0; i < list_box2_->count(); ++i) lines.Add(list_box2_->item(i)->text().toStdString());
  try {
    platform::WriteFileAtomic(platform::NativePath(data_folder_ + "\\sifter.log"), lines.Text());
    log_save_failed_ = false;
  } catch (const std::exception& e) {
    // A log that cannot be written must not stop the countdown, and one
    // report is enough until it can be written again.
    if (!log_save_failed_ && ShowErrorReport) ShowErrorReport(e.what());
    log_save_failed_ = true;
  }
}

void TForm1::Log(const std::string& text, bool select_last) {
  list_box2_->addItem(QString::fromStdString(LogLineNow(text)));
  if (select_last) SelectLastLogLine();
}

void TForm1::SelectLastLogLine() {
  if (list_box2_->count() == 0) return;
  list_box2_->setCurrentRow(list_box2_->count() - 1);
  list_box2_->scrollToBottom();
}

void TForm1::Error() {
  if (!smtp_error_logged_) Log(" ERR - Unknown Error Received", false);
  SelectLastLogLine();
  smtp_error_logged_ = false;
}

void TForm1::SetPanel(int index, const QString& text) { panels_[index]->setText(text); }

QString TForm1::PanelText(int index) const { return panels_[index]->text(); }

QStringList TForm1::LogLines() const {
  QStringList lines;
  for (int i = 0; i < list_box2_->count(); ++i) lines << list_box2_->item(i)->text();
  return lines;
}

QStringList TForm1::ListNames() const {
  QStringList names;
  for (int i = 0; i < list_box1_->count(); ++i) names << list_box1_->item(i)->text();
  return names;
}

// --- settings --------------------------------------------------------------

void TForm1::RefreshListNames() {
  settings::TRegistry reg;
  reg.OpenKey(kListsKey, true);
  platform::TStringList names;
  names.SetSorted(true);
  names.SetDuplicates(platform::Duplicates::Accept);
  for (const std::string& name : reg.KeyNames()) names.Add(name);
  list_box1_->clear();
  for (const std::string& name : names.Items()) list_box1_->addItem(QString::fromStdString(name));
}

void TForm1::Defaults() {
  try {
    settings::TRegistry reg;
    reg.OpenKey(kOptionsKey, true);
    data_folder_ = reg.ReadString("Path");
    ApplyMailOptions(reg);
    if (reg.ValueExists("SysTray")) start_in_tray_ = reg.ReadBool("SysTray");
    interval_minutes_ = minutes_left_ = platform::StrToInt(reg.ReadString("Interval"));
    RefreshListNames();
  } catch (const std::exception&) {
    Error();
  }
}

}  // namespace watcher
