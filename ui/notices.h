// Desktop notifications: when a long job ends while the user looks at
// something else (the window hidden, in the tray, minimised or behind other
// windows), a short notice says how it went. The notice goes through one
// process-wide back end: the desktop's notification service over D-Bus,
// else a message at the program's tray icon; tests install a recording one.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace ui {

struct Notice {
  QString title;  // the program: "Penwright", "The Sifter"
  QString text;   // what happened: "Newsletter sent to 1,234 subscribers"
  bool trouble = false;  // a failure: shown as such where the desktop can
};

class NoticeBackend {
 public:
  virtual ~NoticeBackend() = default;
  // Shows the notice; false when nothing could show it.
  virtual bool Show(const Notice& notice) = 0;
};

// The freedesktop notification service (org.freedesktop.Notifications on
// the session bus), with icon the program's icon name. When the service is
// not there, fallback shows the notice (a tray icon's message); without a
// fallback the notice is dropped.
std::unique_ptr<NoticeBackend> MakeDesktopNoticeBackend(const QString& icon,
                                                        std::function<bool(const Notice&)> fallback = {});

// The process's back end (none by default: nothing is shown).
void SetNoticeBackend(std::shared_ptr<NoticeBackend> backend);

// Whether the user can see window now: shown, not minimised, and the active
// window of the desktop.
bool WindowIsWatched(const QWidget* window);

// Shows the notice through the back end; answers whether it was shown.
bool Notify(const Notice& notice);
// Shows the notice when the user is not watching window; answers whether it
// was shown.
bool NotifyUnlessWatched(const QWidget* window, const Notice& notice);

}  // namespace ui
