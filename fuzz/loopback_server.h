// A one-connection loopback server for the client fuzz targets: it accepts
// the client, sends it the fuzz input as the server's whole side of the
// dialogue, ends its sending half, and reads (and drops) whatever the client
// sends until the client hangs up. Answers are all buffered before the
// client reads, so no input waits on the clock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace fuzzsupport {

class LoopbackServer {
 public:
  // Starts serving the bytes to the next client on 127.0.0.1.
  explicit LoopbackServer(std::string answers);
  // Ends the session; destroy the client first.
  ~LoopbackServer();
  std::string address() const;

 private:
  void Serve();
  std::string answers_;
  int listen_fd_;
  uint16_t port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace fuzzsupport
