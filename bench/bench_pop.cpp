// Workload 4, our side: the watcher's header scan of a waiting mailbox
// (LIST n and TOP n 1 for every message) with TmsRemotePOP.
//
//   bench_pop --server 127.0.0.1:PORT --user NAME --password SECRET
// prints one line of JSON: messages read, seconds, messages per second.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "transport/remote_pop.h"

namespace {
double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  transport::TmsRemotePOP pop;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--server") pop.Server = value;
    else if (flag == "--user") pop.UserName = value;
    else if (flag == "--password") pop.Password = value;
  }
  if (pop.Server.empty() || pop.UserName.empty() || pop.Password.empty()) {
    std::fprintf(stderr, "usage: bench_pop --server HOST:PORT --user NAME --password SECRET\n");
    return 2;
  }
  try {
    pop.SetWinsockLoaded(true);
    pop.SetTimeOut(60);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    pop.UpdateInfo();  // logs in, reads every header block, logs out
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    const int n = pop.Info.Count();
    // Every message must have given its header block.
    int with_subject = 0;
    for (int i = 0; i < n; ++i)
      for (const auto& l : pop.Info.Items(i).Headers.Items())
        if (l.rfind("Subject:", 0) == 0) {
          ++with_subject;
          break;
        }
    std::printf("{\"messages\": %d, \"with_subject\": %d, \"wall_s\": %.4f, \"cpu_s\": %.4f, \"msg_per_s\": %.1f}\n",
                n, with_subject, wall, cpu, wall > 0 ? n / wall : 0.0);
    return with_subject == n ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "POP3 failed: %s\n", e.what());
    return 1;
  }
}
