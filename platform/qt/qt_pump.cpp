/*
 * Installs a pump that dispatches Qt events for at most 10 ms per call, and skips any call that
 * comes within 5 ms of the last dispatch.
 */
#include "platform/qt/qt_pump.h"

#include <QCoreApplication>
#include <chrono>

#include "platform/pump.h"

namespace platform {

void InstallQtMessagePump() {
  SetMessagePump([] {
    using clock = std::chrono::steady_clock;
    static clock::time_point last{};
    auto now = clock::now();
    if (now - last < std::chrono::milliseconds(5)) return;
    last = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Taken again after dispatching, so the 5 ms gap counts from the end of a dispatch.
    last = clock::now();
  });
}

}  // namespace platform
