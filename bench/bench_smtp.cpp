// Workload 3, our side: the newsletter to every subscriber through an SMTP
// server on loopback (smtp-sink in bench/run), with TmsSMTP.
//
//   bench_smtp --server 127.0.0.1:PORT --mode single|grouped [--subscribers N]
//       sends and prints one line of JSON (recipients per second and the
//       longest message)
//   bench_smtp --write-message FILE
//       writes the encoded newsletter, which the peer sends unchanged
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "newsletter_run.h"

int main(int argc, char** argv) {
  bench::NewsletterRun run;
  std::string mode;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--write-message") {
      std::ofstream(value, std::ios::binary) << bench::EncodedNewsletter(run.body_size);
      return 0;
    }
    if (flag == "--server") run.server = value;
    else if (flag == "--mode") mode = value;
    else if (flag == "--subscribers") run.subscribers = std::stoi(value);
    else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  if (run.server.empty() || (mode != "single" && mode != "grouped") || run.subscribers < 1 ||
      run.subscribers > 100000) {
    std::fprintf(stderr, "usage: bench_smtp --server HOST:PORT --mode single|grouped [--subscribers 1..100000]\n");
    return 2;
  }
  run.grouped = mode == "grouped";
  try {
    std::printf("%s\n", bench::ToJson(bench::SendNewsletter(run)).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "send failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
