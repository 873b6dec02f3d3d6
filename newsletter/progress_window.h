// TProgform: shown instead of the main window while a newsletter is sent.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace newsletter {

// A small endless animation of a page travelling from one folder to
// another, the picture people know from file copies.
class TAnimate : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFrames = 34;
  explicit TAnimate(QWidget* parent = nullptr);
  int Frame() const { return frame_; }
  bool Active() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QTimer* timer_;
  int frame_ = 0;
};

class TProgform : public QWidget {
  Q_OBJECT
 public:
  explicit TProgform(QWidget* parent = nullptr);

  TAnimate* Animate1;
  QLabel* Label1;
  QLabel* Label2;
  QProgressBar* ProgressBar1;
  QPushButton* Button1;  // "&Stop !!!"

  // "&Stop !!!" was pressed: the owner cancels the running operation.
  std::function<void(QObject* sender)> OnStop;

  // Whether the user watches the run: the window is shown, not minimised
  // and active, or was so when the run's end hid it.
  bool Watched() const;

  // done of total; a total of 0 empties the bar.
  void SetProgress(long long done, long long total);
  // A grouped run: sent of groups messages are out and the next is done of
  // total bytes along (total 0: not started). The text counts messages; the
  // bar also moves while one large message goes out.
  void SetGroupProgress(int sent, int groups, long long done, long long total);
  // What the run waits for ("The next message goes at 10:32:05"), in place
  // of the second line; empty puts the line back.
  void SetWaitNote(const QString& note);

 protected:
  void showEvent(QShowEvent* event) override;
  // The window goes away with the run, not by its frame: a send cannot be
  // left running without its Stop button.
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool watched_at_hide_ = false;
};

}  // namespace newsletter
