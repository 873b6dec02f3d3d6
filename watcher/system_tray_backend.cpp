// The notification-area backend of the program: Qt's system tray icon.
#include <QCursor>
#include <QSystemTrayIcon>

#include "watcher/tray_icon.h"

namespace watcher {

namespace {

// Wraps one QSystemTrayIcon. Its shown or hidden state is the only state kept here; the icon and
// tooltip are pushed to it on each Add or Modify.
class TSystemTrayBackend : public TTrayIconBackend {
 public:
  TSystemTrayBackend() {
    // QSystemTrayIcon's activated signal carries no position, so the cursor's position when the
    // signal is handled stands in. Nothing is reported while no owner has set OnMouse. Activation
    // reasons other than the three mapped ones arrive as Other.
    QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason why) {
      if (!OnMouse) return;
      switch (why) {
        case QSystemTrayIcon::Trigger:
          OnMouse(TTrayMouse::LeftUp, QCursor::pos());
          break;
        case QSystemTrayIcon::DoubleClick:
          OnMouse(TTrayMouse::LeftDoubleClick, QCursor::pos());
          break;
        case QSystemTrayIcon::Context:
          OnMouse(TTrayMouse::RightUp, QCursor::pos());
          break;
        default:
          OnMouse(TTrayMouse::Other, QCursor::pos());
          break;
      }
    });
  }

  // The icon and text are applied before show(), so the icon appears already carrying them.
  void Add(const QIcon& icon, const std::string& tooltip) override {
    Apply(icon, tooltip);
    icon_.show();
  }
  void Modify(const QIcon& icon, const std::string& tooltip) override { Apply(icon, tooltip); }
  void Delete() override { icon_.hide(); }
  bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
  bool ShowMessage(const std::string& title, const std::string& text, bool trouble) override {
    // False lets the caller route the notice elsewhere, whether the icon is hidden or the platform
    // shows no balloon messages.
    if (!icon_.isVisible() || !QSystemTrayIcon::supportsMessages()) return false;
    icon_.showMessage(QString::fromStdString(title), QString::fromStdString(text),
                      trouble ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
    return true;
  }

 private:
  void Apply(const QIcon& icon, const std::string& tooltip) {
    icon_.setIcon(icon);
    icon_.setToolTip(QString::fromStdString(tooltip));
  }
  QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TTrayIconBackend> MakeSystemTrayBackend() { return std::make_unique<TSystemTrayBackend>(); }

}  // namespace watcher
