// The watcher's main window, "The Sifter": a tool bar of commands, the list
// names, the activity log and three status panels. It owns the mail
// components and the tray icon for the whole run and drives the polling
// cycle from a one-minute timer.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "watcher/cycle.h"
#include "watcher/log_file.h"
#include "watcher/watch_lock.h"
#include "watcher/mail_clients.h"
#include "watcher/run_state.h"
#include "watcher/subscription.h"
#include "ui/notices.h"
#include "watcher/tray_icon.h"

class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;

namespace settings {
class TRegistry;
class TOptionsForm;
}

namespace watcher {

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // backend: the notification-area icon's backend; mailbox and replies: the
  // mail connections. Those not given are the program's own.
  explicit TForm1(QWidget* parent = nullptr, std::unique_ptr<TTrayIconBackend> backend = nullptr,
                  std::unique_ptr<TRequestMailbox> mailbox = nullptr,
                  std::unique_ptr<TReplySender> replies = nullptr);
  ~TForm1() override;

  // Shows the window, or, when the options say to start in the system tray,
  // only the tray icon.
  void ShowAtStart();

  // Commands (tool bar buttons and menu items).
  void startbuttonClick();
  void start1Click();
  void stopbuttonClick();
  void Stop1Click();
  void optionsbuttonClick();
  void Options1Click() { optionsbuttonClick(); }
  void ToolButton1Click();
  void StartPenwright1Click();
  void traybuttonClick();
  void closebuttonClick();
  void Close1Click() { closebuttonClick(); }
  void TrayIcon1DblClick(QObject* sender);
  void Timer1Timer();

  // Re-reads the Options values; also run whenever the options dialog closes.
  void Defaults();

  // State, for the status panels and for tests.
  const std::string& DataFolder() const { return data_folder_; }
  int IntervalMinutes() const { return interval_minutes_; }
  int MinutesLeft() const { return minutes_left_; }
  int AddedCount() const { return cycle_.Processor().AddedCount; }
  int DeletedCount() const { return cycle_.Processor().DeletedCount; }
  // Every counter of the requests handled since the program started.
  const TSubscriptionProcessor& Counters() const { return cycle_.Processor(); }
  bool StartInTray() const { return start_in_tray_; }
  TRunState RunState() const { return run_state_; }
  bool CycleRunning() const;
  const TPollFailures& PollFailures() const { return cycle_.PollFailures(); }
  // Held from Start to Stop: the window watches the mailbox then.
  const TWatchLock& WatchLock() const { return watch_lock_; }
  TLogFile& LogFile() { return log_file_; }
  QString PanelText(int index) const;
  QStringList LogLines() const;
  QStringList ListNames() const;
  TTrayIcon& TrayIcon1() { return *tray_icon_; }
  // A notice as a message at the tray icon, where the desktop has no
  // notification service; false when the icon is not shown.
  bool ShowTrayMessage(const ui::Notice& notice);
  TRequestMailbox& POP1() { return cycle_.Mailbox(); }
  TReplySender& SMTP1() { return cycle_.Replies(); }
  QMenu* PopupMenu1() const { return popup_menu_; }
  QTimer* Timer1() const { return timer_; }
  settings::TOptionsForm* OptionsForm() const { return options_form_; }

  // The standard error report of a failed command: a message box in the
  // program; tests record the text instead.
  std::function<void(const std::string& text)> ShowErrorReport;
  // Ends the program.
  std::function<void()> EndApplication;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // The window frame's close (a key or the desktop's own menu) is the Close
  // command, so a running poll is cancelled first.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  // The window was minimised: it goes to the notification area as well.
  void FormResize();

  // main_window_layout.cpp
  void BuildToolBar();
  void BuildPanels();
  void BuildStatusBar();
  void BuildPopupMenu();
  // Fixes the window's size: 310 by 229, or more where the font needs it.
  void FitWindow();

  void Start();
  void Stop();
  // The one place the run state changes; the buttons, the timer, the status
  // text, the caption and the tray tooltip follow it (ShowRunState).
  void SetRunState(TRunState state);
  void ShowRunState();
  // Runs a command the way the application runs an event handler: a
  // failure that escapes it is shown in the standard error report.
  void Guarded(const std::function<void()>& command);

  // main_window_log.cpp
  // Adds the line on screen and appends it, dated, to sifter.log at once.
  void Log(const std::string& text, bool select_last = true);
  void SelectLastLogLine();
  // A failure in Defaults: one ERR line, unless the SMTP client's error
  // event has already logged it.
  void Error() { cycle_.LogError(); }
  void SetPanel(int index, const QString& text);

  // main_window_settings.cpp
  void RefreshListNames();

  // The polling cycle (main_window_cycle.cpp): the window's TCycle, wired to
  // its log and run state. A failed poll is logged once per change of
  // reason, shown in the status, never in a dialog.
  void WireCycle();
  void checkmail();
  void EndCycle();
  // A cycle that changed the lists tells a user who is not watching.
  void NotifyCycle(int added, int removed);
  // The counters in the status panels and their tooltips.
  void ShowCounters();

  QToolBar* tool_bar_ = nullptr;
  QToolButton* start_button_ = nullptr;
  QToolButton* stop_button_ = nullptr;
  QToolButton* options_button_ = nullptr;
  QToolButton* log_button_ = nullptr;
  QToolButton* tray_button_ = nullptr;
  QToolButton* close_button_ = nullptr;
  QLabel* panels_[3] = {};
  QListWidget* list_box1_ = nullptr;
  QListWidget* list_box2_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTimer* timer_ = nullptr;
  QMenu* popup_menu_ = nullptr;
  QAction* start_item_ = nullptr;
  QAction* stop_item_ = nullptr;
  std::unique_ptr<TTrayIcon> tray_icon_;
  settings::TOptionsForm* options_form_ = nullptr;
  TCycle cycle_;
  TWatchLock watch_lock_;

  std::string data_folder_;
  int interval_minutes_ = 0;
  int minutes_left_ = 0;
  bool start_in_tray_ = false;
  TRunState run_state_ = TRunState::Idle;
  TLogFile log_file_;
  // sifter.log could not be written: said once on screen until it can.
  bool log_file_failed_ = false;
  bool shown_once_ = false;
};

}  // namespace watcher
