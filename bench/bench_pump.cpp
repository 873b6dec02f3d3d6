// Workload 5: is the window responsive during workload 3? The Qt pump is
// installed exactly as the programs do it, the send run starts from inside
// the event loop (as a menu command would), and a 1 ms timer notes the
// longest time between two of its ticks, that is, the longest time in which
// no window event could have been handled. The same gap is also measured in
// the process's own CPU time: on a loaded machine a wall gap can be the
// scheduler's doing, while a CPU gap is work done without pumping.
//
//   bench_pump --server 127.0.0.1:PORT --mode single|grouped [--subscribers N]
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <exception>
#include <string>

#include "newsletter_run.h"
#include "platform/qt/qt_pump.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  platform::InstallQtMessagePump();

  bench::NewsletterRun run;
  std::string mode;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--server") run.server = value;
    else if (flag == "--mode") mode = value;
    else if (flag == "--subscribers") run.subscribers = std::stoi(value);
  }
  if (run.server.empty() || (mode != "single" && mode != "grouped") || run.subscribers < 1 ||
      run.subscribers > 100000) {
    std::fprintf(stderr, "usage: bench_pump --server HOST:PORT --mode single|grouped [--subscribers 1..100000]\n");
    return 2;
  }
  run.grouped = mode == "grouped";

  using Clock = std::chrono::steady_clock;
  auto cpu_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  bool running = false;
  Clock::time_point last;
  double last_cpu = 0, largest_cpu_ms = 0;
  double largest_ms = 0;
  long ticks = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    const double cpu = cpu_ms();
    if (running) {
      largest_ms = std::max(largest_ms, std::chrono::duration<double, std::milli>(now - last).count());
      largest_cpu_ms = std::max(largest_cpu_ms, cpu - last_cpu);
      ++ticks;
    }
    last = now;
    last_cpu = cpu;
  });
  tick.start();

  int rc = 0;
  QTimer::singleShot(20, [&] {
    running = true;
    last = Clock::now();
    last_cpu = cpu_ms();
    try {
      const bench::NewsletterResult r = bench::SendNewsletter(run);
      // The gap from the last tick to the end of the run counts too.
      largest_ms = std::max(largest_ms, std::chrono::duration<double, std::milli>(Clock::now() - last).count());
      largest_cpu_ms = std::max(largest_cpu_ms, cpu_ms() - last_cpu);
      std::printf("{\"largest_gap_ms\": %.2f, \"largest_cpu_gap_ms\": %.2f, \"ticks\": %ld, \"run\": %s}\n",
                  largest_ms, largest_cpu_ms, ticks, bench::ToJson(r).c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "send failed: %s\n", e.what());
      rc = 1;
    }
    running = false;
    QApplication::quit();
  });
  app.exec();
  return rc;
}
