/*
 * Shows the sending window. TAnimate paints a page flying between two folders on a 60 ms timer
 * that runs only while it is visible. TProgform lays the animation out above two labels, a
 * progress bar and a Stop button whose press goes to OnStop. The owner drives the bar with
 * SetProgress or SetGroupProgress and the second line with SetWaitNote. The window refuses to
 * close from its frame and remembers, when it is hidden, whether it was watched.
 */
#include "newsletter/progress_window.h"
#include "ui/notices.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace newsletter {

namespace {
const char* const kLongListNote = "(If your list is large, this could take a long time)";
}  // namespace

TAnimate::TAnimate(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setObjectName("Animate1");
  setFixedSize(272, 60);
  timer_->setInterval(60);
  connect(timer_, &QTimer::timeout, this, [this] {
    // 34 frames at 60 ms make one pass about two seconds long, after which the page starts again
    // at the left folder.
    frame_ = (frame_ + 1) % kFrames;
    update();
  });
}

bool TAnimate::Active() const { return timer_->isActive(); }

// Runs only while shown, so a hidden progress window costs nothing.
void TAnimate::showEvent(QShowEvent*) { timer_->start(); }
void TAnimate::hideEvent(QHideEvent*) { timer_->stop(); }

void TAnimate::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor folder(230, 190, 80), edge(150, 110, 30);
  auto drawFolder = [&](int x) {
    p.setPen(edge);
    p.setBrush(folder);
    p.drawRect(x, 28, 44, 28);
    p.drawRect(x, 23, 18, 6);
  };
  drawFolder(6);
  drawFolder(width() - 50);
  // The page flies on an arc from the left folder to the right one.
  double t = static_cast<double>(frame_) / (kFrames - 1);
  int startX = 18, endX = width() - 38;
  int x = startX + static_cast<int>((endX - startX) * t);
  int y = 26 - static_cast<int>(24 * 4 * t * (1 - t));
  p.setPen(Qt::darkGray);
  p.setBrush(Qt::white);
  p.drawRect(x, y, 16, 20);
  p.drawLine(x + 3, y + 6, x + 13, y + 6);
  p.drawLine(x + 3, y + 10, x + 13, y + 10);
  p.drawLine(x + 3, y + 14, x + 10, y + 14);
}

TProgform::TProgform(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Progform");
  setWindowTitle("Sending");
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinimizeButtonHint);
  Animate1 = new TAnimate(this);
  Label1 = new QLabel("Please wait while Penwright sends your newsletter", this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label2 = new QLabel(kLongListNote, this);
  Label2->setWordWrap(true);
  Label2->setObjectName("Label2");
  Label2->setAlignment(Qt::AlignCenter);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  Button1 = new QPushButton("&Stop !!!", this);
  Button1->setObjectName("Button1");
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (OnStop) OnStop(this);
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Animate1, 0, Qt::AlignHCenter);
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  layout->addWidget(ProgressBar1);
  layout->addWidget(Button1, 0, Qt::AlignHCenter);
  setFixedSize(360, 200);
}

void TProgform::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centred on the primary screen's free area each time it is shown; with no screen it stays where
  // it was.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TProgform::closeEvent(QCloseEvent* event) { event->ignore(); }

void TProgform::hideEvent(QHideEvent* event) {
  // Read before the base handler, so it records the window as it was just before hiding; Watched
  // reports this value afterwards.
  watched_at_hide_ = ui::WindowIsWatched(this);
  QWidget::hideEvent(event);
}

bool TProgform::Watched() const { return isVisible() ? ui::WindowIsWatched(this) : watched_at_hide_; }

void TProgform::SetProgress(long long done, long long total) {
  // The bar counts in int; byte counts of large attachments are scaled down.
  long long scale = 1;
  while (total / scale > 1000000) scale *= 10;
  // A total of 0 or less gives a range of 0..1 at value 0, which is an empty bar.
  ProgressBar1->setRange(0, total > 0 ? static_cast<int>(total / scale) : 1);
  ProgressBar1->setValue(total > 0 ? static_cast<int>(std::min(done, total) / scale) : 0);
}

void TProgform::SetGroupProgress(int sent, int groups, long long done, long long total) {
  constexpr int kStepsPerMessage = 100;
  // Each message gets 100 steps. With groups 4, sent 1 and 500 of 2000 bytes done, the range is
  // 0..400 and the value is 100 + 25 = 125.
  const int steps = std::max(1, groups) * kStepsPerMessage;
  int value = std::clamp(sent, 0, std::max(0, groups)) * kStepsPerMessage;
  // Partial bytes count only while a message is still going out; once sent equals groups, the bar
  // stays at the full count.
  if (total > 0 && sent < groups)
    value += static_cast<int>(std::clamp(done, 0LL, total) * kStepsPerMessage / total);
  ProgressBar1->setFormat(QString("%1 of %2 messages").arg(sent).arg(groups));
  ProgressBar1->setRange(0, steps);
  ProgressBar1->setValue(std::min(value, steps));
}

}  // namespace newsletter

namespace newsletter {

void TProgform::SetWaitNote(const QString& note) { Label2->setText(note.isEmpty() ? QString(kLongListNote) : note); }

}  // namespace newsletter
