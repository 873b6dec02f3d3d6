// The main window's controls: tool bar, list boxes, status panels and the
// popup menu, laid out in a fixed window of 310 by 229 or what the font needs.
#include <algorithm>

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "watcher/main_window.h"

namespace watcher {

namespace {

QToolButton* AddButton(QToolBar* bar, const char* name, const QString& caption, QStyle::StandardPixmap pixmap) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(caption);
  button->setIcon(bar->style()->standardIcon(pixmap));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  // Six captions share the bar: each button is as wide as its caption needs
  // and no wider.
  button->setFixedWidth(std::max(40, button->fontMetrics().horizontalAdvance(caption) + 10));
  bar->addWidget(button);
  return button;
}

}  // namespace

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
  list_box1_->setMinimumHeight(20);
  list_box2_->setMinimumHeight(20);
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
      // 75 as people know it, wider when the font needs it for a four-digit count.
      panels_[i]->setFixedWidth(std::max(75, panels_[i]->fontMetrics().horizontalAdvance("Deleted - 9999") + 8));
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

  // Stop in the menu works only while the Stop button does; show it so.
  connect(popup_menu_, &QMenu::aboutToShow, this, [this] { stop_item_->setEnabled(stop_button_->isEnabled()); });

  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_menu_->popup(mapToGlobal(at)); });
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The list names get 56 pixels, the log the rest; only known once laid out.
  if (!shown_once_) {
    shown_once_ = true;
    const int total = splitter_->height() - splitter_->handleWidth();
    splitter_->setSizes({56, std::max(20, total - 56)});
  }
}

void TForm1::FitWindow() {
  // 310 by 229 is the size people know; a larger default font must not clip
  // the tool bar or the longest countdown text in the status bar.
  const QFontMetrics status(statusBar()->font());
  int counters = 0;
  for (int i = 0; i < 2; ++i) counters += panels_[i]->width();
  const int countdown = status.horizontalAdvance("Minutes Until Next Event: 9999") + 16;
  const int width = std::max({310, tool_bar_->sizeHint().width() + 4, counters + countdown + 16});
  const int lists = 2 * std::max(40, list_box1_->fontMetrics().height() * 2) + splitter_->handleWidth();
  const int height =
      std::max(229, tool_bar_->sizeHint().height() + lists + statusBar()->sizeHint().height() + 4);
  setFixedSize(width, height);
}

}  // namespace watcher
