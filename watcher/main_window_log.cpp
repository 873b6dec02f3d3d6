// The minute timer, the activity log and its file, and the status panels.
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "platform/files.h"
#include "platform/string_list.h"
#include "settings/data_layout.h"
#include "watcher/log_line.h"
#include "watcher/main_window.h"

namespace watcher {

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
    platform::WriteFileAtomic(platform::NativePath(datafolder::LogFile(data_folder_)), lines.Text());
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

}  // namespace watcher
