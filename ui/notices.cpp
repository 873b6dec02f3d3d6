/*
 * Holds the process-wide notice back end and the desktop one. Notify hands a notice to whatever
 * SetNoticeBackend installed, or shows nothing when none is set. NotifyUnlessWatched skips the
 * notice while the window is visible, not minimised and active. The D-Bus back end tries the
 * session bus first, then its fallback.
 */
#include "ui/notices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <QWidget>

namespace ui {

namespace {

std::shared_ptr<NoticeBackend> g_backend;

constexpr char kService[] = "org.freedesktop.Notifications";

class DesktopNoticeBackend : public NoticeBackend {
 public:
  DesktopNoticeBackend(QString icon, std::function<bool(const Notice&)> fallback)
      : icon_(std::move(icon)), fallback_(std::move(fallback)) {}

  bool Show(const Notice& notice) override {
    if (SendOverDBus(notice)) return true;
    return fallback_ && fallback_(notice);
  }

 private:
  bool SendOverDBus(const Notice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a connected bus or a registered notification service this answers false, so Show
    // turns to the fallback.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/freedesktop/Notifications", kService, "Notify");
    QVariantMap hints;
    hints["urgency"] = QVariant::fromValue<uchar>(notice.trouble ? 2 : 1);  // critical or normal
    // Notify's arguments in order: application name (the title here), replaces-id 0 for a new
    // notice, icon, summary, body, no actions, hints, expiry.
    call << notice.title << uint(0) << icon_ << notice.title << notice.text << QStringList() << hints
         << int(-1);  // the server's own time-out
    // Sent without waiting for the answer: the window goes on at once.
    return bus.send(call);
  }

  QString icon_;
  std::function<bool(const Notice&)> fallback_;
};

}  // namespace

std::unique_ptr<NoticeBackend> MakeDesktopNoticeBackend(const QString& icon,
                                                        std::function<bool(const Notice&)> fallback) {
  return std::make_unique<DesktopNoticeBackend>(icon, std::move(fallback));
}

void SetNoticeBackend(std::shared_ptr<NoticeBackend> backend) { g_backend = std::move(backend); }

bool WindowIsWatched(const QWidget* window) {
  // A null window counts as unwatched, so the notice is shown.
  return window && window->isVisible() && !window->isMinimized() && window->isActiveWindow();
}

bool Notify(const Notice& notice) { return g_backend && g_backend->Show(notice); }

bool NotifyUnlessWatched(const QWidget* window, const Notice& notice) {
  return !WindowIsWatched(window) && Notify(notice);
}

}  // namespace ui
