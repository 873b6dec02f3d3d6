#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzzsupport {
namespace {

// One listening socket for the whole run; each input is one connection. It
// is made by a static object's constructor, which the language runs exactly
// once even when two threads reach it together, and the server's constructor
// reaches it before the serving thread starts, so a crash here is never a
// race of the harness's own making.
struct Listener {
  int fd = -1;
  uint16_t port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
      std::abort();
    port = ntohs(sa.sin_port);
  }
};

const Listener& TheListener() {
  static const Listener listener;
  return listener;
}

// Bounds every wait of the server so a client that never connects or never
// hangs up cannot hold the run.
constexpr int kPatienceMs = 3000;

}  // namespace

LoopbackServer::LoopbackServer(std::string answers)
    : answers_(std::move(answers)), listen_fd_(TheListener().fd), port_(TheListener().port) {
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  thread_.join();
}

std::string LoopbackServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::Serve() {
  const int listen_fd = listen_fd_;
  bool ready = false;
  for (int waited = 0; !ready && !stop_ && waited < kPatienceMs; waited += 10) {
    pollfd p{listen_fd, POLLIN, 0};
    ready = ::poll(&p, 1, 10) > 0;
  }
  if (!ready) return;
  const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  if (answers_.empty()) ::shutdown(fd, SHUT_WR);
  size_t sent = 0;
  char sink[65536];
  // Sends and drains together: a client that writes before it reads must
  // not stall against a server that only writes.
  for (int idle = 0; idle < kPatienceMs / 10 && !stop_;) {
    pollfd q{fd, static_cast<short>(POLLIN | (sent < answers_.size() ? POLLOUT : 0)), 0};
    if (::poll(&q, 1, 10) <= 0) {
      ++idle;
      continue;
    }
    if (q.revents & POLLOUT) {
      const ssize_t n = ::send(fd, answers_.data() + sent, answers_.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<size_t>(n);
      if (sent == answers_.size()) ::shutdown(fd, SHUT_WR);
    }
    if (q.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
      if (n <= 0) break;
    }
  }
  ::close(fd);
}

}  // namespace fuzzsupport
