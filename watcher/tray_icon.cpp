#include "watcher/tray_icon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/pump.h"
#include "platform/text.h"

namespace watcher {

TTrayIcon::TTrayIcon(std::unique_ptr<TTrayIconBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
  setObjectName("TrayIcon1");
  PointerPosition = [] { return QCursor::pos(); };
  ShowPopup = [](QMenu* menu, QPoint at) { menu->popup(at); };
  backend_->OnMouse = [this](TTrayMouse what, QPoint where) { Mouse(what, where); };
}

TTrayIcon::~TTrayIcon() {
  if (active_) HideIcon();
  backend_->OnMouse = nullptr;
}

void TTrayIcon::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active_)
    ShowIcon();
  else
    HideIcon();
}

void TTrayIcon::SetIcon(const QIcon& icon) {
  icon_ = icon;
  Refresh();
}

void TTrayIcon::SetToolTip(const std::string& text) {
  tooltip_ = platform::CutShortString(text, kToolTipMax);
  Refresh();
}

void TTrayIcon::ShowIcon() {
  backend_->Add(icon_, tooltip_);
  // Some notification areas drop a tooltip given together with a new icon
  // while it is still being placed; applying the text once more after the
  // pending events have run makes it stick.
  if (tooltip_.empty()) {
    QPointer<TTrayIcon> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->SetToolTip(self->ToolTip());
    });
  }
}

void TTrayIcon::Refresh() {
  if (active_) backend_->Modify(icon_, tooltip_);
}

void TTrayIcon::HideIcon() { backend_->Delete(); }

void TTrayIcon::Mouse(TTrayMouse what, QPoint where) {
  switch (what) {
    case TTrayMouse::LeftUp:
      if (OnClick) OnClick(this);
      break;
    case TTrayMouse::LeftDoubleClick:
      if (OnDblClick) OnDblClick(this);
      break;
    case TTrayMouse::RightUp:
      RightClick(where);
      break;
    case TTrayMouse::Other:
      break;
  }
}

void TTrayIcon::RightClick(QPoint where) {
  QPoint at = PointerPosition ? PointerPosition() : where;
  if (popup_menu_) {
    // The menu must belong to the foreground application, or it stays open
    // when the user clicks elsewhere.
    if (QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow()
                                                       : popup_menu_->parentWidget()) {
      window->activateWindow();
    }
    platform::ProcessMessages();
    if (ShowPopup) ShowPopup(popup_menu_, at);
  }
  if (OnRightClick) OnRightClick(this, TTrayButton::Right, Qt::NoModifier, at.x(), at.y());
}

}  // namespace watcher
