// The minute timer, the activity log and its file, and the status panels.
#include <QLabel>
#include <QListWidget>

#include "watcher/log_line.h"
#include "watcher/main_window.h"

namespace watcher {

void TForm1::Timer1Timer() {
  Guarded([this] {
    if (run_state_ != TRunState::Waiting) return;
    --minutes_left_;
    ShowRunState();
    if (minutes_left_ == 0) checkmail();
  });
}

void TForm1::Log(const std::string& text, bool select_last) {
  const std::tm now = LocalNow();
  list_box2_->addItem(QString::fromStdString(LogLine(now, text)));
  try {
    log_file_.Append(DatedLogLine(now, text));
    log_file_failed_ = false;
  } catch (const std::exception& e) {
    // Said once on screen, not in a dialog: a box would hold up a cycle in
    // the middle of its requests, and the watching goes on without a file.
    if (!log_file_failed_) list_box2_->addItem(QString::fromStdString(LogLine(now, std::string(" ERR - ") + e.what())));
    log_file_failed_ = true;
  }
  if (select_last) SelectLastLogLine();
}

void TForm1::SelectLastLogLine() {
  if (list_box2_->count() == 0) return;
  list_box2_->setCurrentRow(list_box2_->count() - 1);
  list_box2_->scrollToBottom();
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
