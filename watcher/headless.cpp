#include "watcher/headless.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "watcher/log_line.h"

namespace watcher {

namespace options = settings::options;

namespace {

std::atomic<bool> stop_signalled{false};

extern "C" void OnStopSignal(int) { stop_signalled.store(true); }

}  // namespace

const std::atomic<bool>& InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted: a socket wait of the mail clients must not fail because of
  // the signal; the stop is seen after the request in hand.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return stop_signalled;
}

THeadlessWatcher::THeadlessWatcher(std::ostream& err, std::unique_ptr<TRequestMailbox> mailbox,
                                   std::unique_ptr<TReplySender> replies)
    : err_(err), cycle_(std::move(mailbox), std::move(replies)) {
  StopRequested = [] { return stop_signalled.load(); };
  cycle_.Log = [this](const std::string& text, bool) { Log(text); };
  cycle_.StopRequested = [this] { return Stopping(); };
  cycle_.Walking = [this] { reading_ = false; };
}

void THeadlessWatcher::Pump() {
  if (!reading_ || !Stopping()) return;
  reading_ = false;
  cycle_.Cancel();
}

TCycleOutcome THeadlessWatcher::RunCycle() {
  reading_ = true;
  const TCycleOutcome outcome = cycle_.Run(data_folder_);
  reading_ = false;
  return outcome;
}

void THeadlessWatcher::Log(const std::string& text) {
  const std::tm now = LocalNow();
  const std::string line = DatedLogLine(now, text);
  err_ << line << std::endl;
  try {
    log_file_.Append(line);
    log_file_failed_ = false;
  } catch (const std::exception& e) {
    // Said once; the watching goes on without a file.
    if (!log_file_failed_) err_ << DatedLogLine(now, std::string(" ERR - ") + e.what()) << std::endl;
    log_file_failed_ = true;
  }
}

bool THeadlessWatcher::ReadOptions() {
  try {
    settings::TRegistry reg;
    reg.OpenKey(settings::kOptionsKey, true);
    const std::string data_folder = settings::Read(reg, options::kPath);
    if (!data_folder_.empty() && data_folder != data_folder_) {
      // The lock and the log belong to the folder the run started with.
      Log(" ERR - The data folder changed to " + data_folder + "; restart sifter to watch it");
      return false;
    }
    data_folder_ = data_folder;
    cycle_.Processor().monitor_address = settings::Read(reg, options::kMonitor);
    interval_minutes_ = settings::Read(reg, options::kInterval);
    return true;
  } catch (const std::exception& e) {
    Log(std::string(" ERR - ") + e.what());
    return false;
  }
}

bool THeadlessWatcher::ReadMailOptions() {
  try {
    settings::TRegistry reg;
    reg.OpenKey(settings::kOptionsKey, true);
    cycle_.ApplyMailOptions(reg);
    return true;
  } catch (const std::exception& e) {
    // A missing server, or a password in a keyring that does not answer:
    // this cycle fails, the service tries again at the next interval.
    Log(std::string(" ERR - ") + e.what());
    return false;
  }
}

bool THeadlessWatcher::Prepare(const std::string& who) {
  if (!ReadOptions()) return false;
  if (data_folder_.empty()) {
    Log(" ERR - No data folder is set (the Options value \"Path\"); run the install step or set it in penwright");
    return false;
  }
  log_file_.SetPaths(datafolder::LogFile(data_folder_), datafolder::OldLogFile(data_folder_));
  if (!lock_.Take(datafolder::WatchLock(data_folder_), who)) {
    // Said on standard error only: the other sifter's log is not this one's.
    err_ << DatedLogLine(LocalNow(), " ERR - " + lock_.Refusal()) << std::endl;
    return false;
  }
  return true;
}

int THeadlessWatcher::RunOnce() {
  if (!Prepare("sifter --once")) return kHeadlessCannotStart;
  Log(" Sifting Once");
  if (!ReadMailOptions()) return kHeadlessCycleFailed;
  const TCycleOutcome outcome = RunCycle();
  // A cycle stopped early has left requests waiting: that is no success.
  if (outcome == TCycleOutcome::Stopped) Log(" Stopped Sifting");
  return outcome == TCycleOutcome::Done ? kHeadlessWorked : kHeadlessCycleFailed;
}

int THeadlessWatcher::RunService() {
  if (!Prepare("the service")) return kHeadlessCannotStart;
  Log(" Started Sifting");
  bool first = true;
  while (!Stopping()) {
    // Options changed in penwright's dialog count from the next cycle on;
    // unreadable ones keep the last good values.
    if (!first) ReadOptions();
    first = false;
    if (ReadMailOptions()) RunCycle();
    const auto next = std::chrono::steady_clock::now() + std::chrono::minutes(std::max(interval_minutes_, 1));
    while (!Stopping() && std::chrono::steady_clock::now() < next) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  Log(" Stopped Sifting");
  return kHeadlessWorked;
}

}  // namespace watcher
