// Both ends of a desktop notice on a private session bus, for the notices
// test:
//   notice_peer serve        owns org.freedesktop.Notifications, prints
//                            "ready", then "summary|body|urgency|icon" for
//                            the first notice it gets, and ends
//   notice_peer send TITLE TEXT [trouble]
//                            shows the notice through the programs' back end
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>
#include <cstring>

#include "ui/notices.h"

namespace {

class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public slots:
  uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout) {
    std::printf("%s|%s|%d|%s\n", qPrintable(summary), qPrintable(body), hints.value("urgency").toInt(),
                qPrintable(icon));
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) {
    FakeNotifications server;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.Notifications")) {
      std::printf("could not serve\n");
      return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);  // a notice that never comes
    return app.exec();
  }
  if (argc >= 4 && std::strcmp(argv[1], "send") == 0) {
    auto backend = ui::MakeDesktopNoticeBackend("sifter");
    const bool shown = backend->Show({argv[2], argv[3], argc > 4});
    // The message leaves with the connection's next turn of the event loop.
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
    app.exec();
    return shown ? 0 : 1;
  }
  std::fprintf(stderr, "usage: notice_peer serve | send TITLE TEXT [trouble]\n");
  return 2;
}

#include "notice_peer.moc"
