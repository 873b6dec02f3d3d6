/*
 * Plays a script of steps against loopback TCP clients on a background thread that the constructor
 * starts and the destructor joins. Run accepts the first connection, then walks the steps in
 * order. It reads lines or data blocks through a shared input buffer, matches them, records them
 * under the mutex and writes the replies. A mismatch or a lost client is appended to the failure
 * text and ends the run. stop_ cuts every wait short for the destructor, and done_ tells WaitDone
 * that the run has ended.
 */
#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace script {
std::string Line(const std::string& text) {
  // A text that already ends in LF is left alone, so "a\n" stays a bare-LF line while "a" becomes
  // "a\r\n".
  if (!text.empty() && text.back() == '\n') return text;
  return text + "\r\n";
}
ScriptStep Expect(const std::string& line, const std::string& reply) {
  // An empty reply stays empty instead of becoming a lone CR LF, so SendBytes then writes nothing.
  return {ScriptStep::Kind::Expect, line, reply.empty() ? "" : Line(reply)};
}
ScriptStep Group(const std::vector<std::string>& lines, const std::vector<std::string>& replies) {
  ScriptStep step{ScriptStep::Kind::Group, "", ""};
  // The lines are joined with LF and split again in Run; {"A","B"} gives "A\nB".
  for (size_t i = 0; i < lines.size(); ++i) step.expect += (i ? "\n" : "") + lines[i];
  // All replies are concatenated into one string so they leave in a single send.
  for (const auto& reply : replies) step.reply += Line(reply);
  return step;
}
ScriptStep Send(const std::string& reply) { return {ScriptStep::Kind::Send, "", Line(reply)}; }
// Line is skipped here so partial lines and bare LFs reach the client unchanged.
ScriptStep SendRaw(const std::string& bytes) { return {ScriptStep::Kind::Send, "", bytes}; }
ScriptStep Data(const std::string& reply) { return {ScriptStep::Kind::Data, "", reply.empty() ? "" : Line(reply)}; }
ScriptStep Close() { return {ScriptStep::Kind::Close, "", ""}; }
ScriptStep Accept() { return {ScriptStep::Kind::Accept, "", ""}; }
ScriptStep Pause(int ms) { return {ScriptStep::Kind::Pause, "", "", ms}; }
ScriptStep Silence() { return {ScriptStep::Kind::Silence, "", ""}; }
ScriptStep Deaf() { return {ScriptStep::Kind::Deaf, "", ""}; }
ScriptStep Flood(const std::string& pattern) { return {ScriptStep::Kind::Flood, "", pattern}; }
ScriptStep Trickle(const std::string& bytes, int ms) { return {ScriptStep::Kind::Trickle, "", bytes, ms}; }
}  // namespace script

namespace {
// How long the server waits for the client at any one step before it gives
// up: far beyond the short limits the tests use.
constexpr int kStepPatienceMs = 10000;
// Every wait polls in slices of this length so that stop_ is noticed within about 20 ms; patience
// is counted in these slices.
constexpr int kSliceMs = 20;

bool Matches(const std::string& expect, const std::string& line) {
  const bool wildcard = !expect.empty() && expect.back() == '*';
  // With a wildcard, "EHLO *" compares only its first 5 characters: "EHLO host" matches, "EHLO" is
  // too short. A lone "*" matches any line.
  return wildcard ? line.size() >= expect.size() - 1 && line.compare(0, expect.size() - 1, expect, 0, expect.size() - 1) == 0
                  : line == expect;
}
}  // namespace

ScriptedServer::ScriptedServer(std::vector<ScriptStep> script) : script_(std::move(script)) {
  // SOCK_CLOEXEC keeps the socket from being inherited by processes started with exec.
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("scripted server: no socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads the chosen one back into sa.
  sa.sin_port = 0;
  socklen_t len = sizeof sa;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_fd_, 4) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("scripted server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(sa.sin_port);
  // The thread starts only after the socket listens and port_ is set, so Run never sees a
  // half-built server.
  thread_ = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer() {
  // Every poll loop checks stop_, so the join returns within about one slice unless a Pause step
  // is sleeping.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // The client is closed only after the join, so the thread never uses a closed descriptor.
  CloseClient();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

void ScriptedServer::Fail(const std::string& what) {
  std::lock_guard lock(mutex_);
  if (!failures_.empty()) failures_ += "\n";
  failures_ += what;
}

void ScriptedServer::Record(const std::string& entry, bool is_data) {
  std::lock_guard lock(mutex_);
  received_.push_back(entry);
  if (is_data) data_.push_back(entry);
}

std::vector<std::string> ScriptedServer::received() const {
  // A copy is returned under the lock because the server thread may still be appending.
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> ScriptedServer::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

std::string ScriptedServer::failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

bool ScriptedServer::WaitDone(int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Only watches done_ every 5 ms; a time-out leaves the thread running until the destructor.
  while (!done_) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void ScriptedServer::CloseClient() {
  // The exchange makes the close happen once and turns client_connected false; clearing inbuf_
  // keeps a dropped connection's leftover bytes out of the next one.
  const int fd = client_fd_.exchange(-1);
  if (fd >= 0) ::close(fd);
  inbuf_.clear();
}

bool ScriptedServer::AcceptClient() {
  CloseClient();
  for (int waited = 0; !stop_ && waited < kStepPatienceMs; waited += kSliceMs) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, kSliceMs) > 0) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept is retried, and that time still counts against the patience.
      if (fd < 0) continue;
      client_fd_ = fd;
      ++connections_;
      return true;
    }
  }
  // Giving up because of stop_ is shutdown, not a client fault, so nothing is recorded then.
  if (!stop_) Fail("no client connected");
  return false;
}

// Reads one more block into inbuf_; false when the client closed or the
// step waited too long.
static bool Fill(int fd, std::string& inbuf, const std::atomic<bool>& stop, int patience_ms) {
  for (int waited = 0; !stop && waited < patience_ms; waited += kSliceMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kSliceMs) <= 0) continue;
    char block[4096];
    const ssize_t n = ::recv(fd, block, sizeof block, 0);
    // recv returns 0 when the client has closed and a negative value on error; both end the read.
    if (n <= 0) return false;
    inbuf.append(block, static_cast<size_t>(n));
    // This returns after one block, even a partial one, and callers loop until they have what they
    // need.
    return true;
  }
  return false;
}

bool ScriptedServer::ReadLine(std::string& line) {
  // scanned lets each search start at new bytes, since the older ones are already known to hold no
  // LF.
  size_t scanned = 0;
  for (;;) {
    const auto lf = inbuf_.find('\n', scanned);
    if (lf != std::string::npos) {
      line = inbuf_.substr(0, lf);
      inbuf_.erase(0, lf + 1);
      // Only one trailing CR is stripped, so CR LF and bare LF endings give the same line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    scanned = inbuf_.size();
    if (!Fill(client_fd_, inbuf_, stop_, kStepPatienceMs)) return false;
  }
}

bool ScriptedServer::ReadData(std::string& block) {
  for (;;) {
    size_t end = std::string::npos;
    // A block that is only ".\r\n" (an empty message) ends after 3 bytes. Otherwise the block runs
    // through the first "\r\n.\r\n": in "Hi\r\n.\r\nQUIT\r\n", at is 2 and end is 7, and
    // "QUIT\r\n" stays for the next step.
    if (inbuf_.rfind(".\r\n", 0) == 0) {
      end = 3;
    } else {
      const auto at = inbuf_.find("\r\n.\r\n");
      if (at != std::string::npos) end = at + 5;
    }
    if (end != std::string::npos) {
      block = inbuf_.substr(0, end);
      inbuf_.erase(0, end);
      return true;
    }
    if (!Fill(client_fd_, inbuf_, stop_, kStepPatienceMs)) return false;
  }
}

void ScriptedServer::SendBytes(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed client into an error instead of SIGPIPE. On error
    // this gives up silently, and the next read step reports the loss.
    const ssize_t n = ::send(client_fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// A hostile server's bounds: far beyond what any client limit lets through.
constexpr int64_t kFloodMaxBytes = int64_t{1} << 30;
constexpr int kFloodMaxMs = 20000;

void ScriptedServer::FloodClient(const std::string& pattern) {
  std::string block;
  while (block.size() < 65536) block += pattern;
  const int fd = client_fd_;
  int64_t sent = 0;
  size_t offset = 0;  // into block, so the pattern repeats without a seam
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFloodMaxMs);
  char sink[16384];
  while (!stop_ && fd != -1 && sent < kFloodMaxBytes && std::chrono::steady_clock::now() < end) {
    // POLLRDHUP reports the client's hang-up even while there is still room to write.
    pollfd p{fd, POLLIN | POLLOUT | POLLRDHUP, 0};
    if (::poll(&p, 1, kSliceMs) <= 0) continue;
    if (p.revents & (POLLHUP | POLLERR | POLLRDHUP)) break;
    if (p.revents & POLLIN) {
      // Commands are dropped unread: only the hang-up matters here.
      if (::recv(fd, sink, sizeof sink, 0) <= 0) break;
    }
    if (p.revents & POLLOUT) {
      const ssize_t n = ::send(fd, block.data() + offset, block.size() - offset, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
      // offset tracks the position within the pattern. With pattern "ab", 3 bytes sent from offset
      // 0 give offset 1, so the next send starts at "b".
      offset = (offset + static_cast<size_t>(n)) % pattern.size();
    }
  }
}

void ScriptedServer::TrickleClient(const std::string& bytes, int ms) {
  for (const char c : bytes) {
    const int fd = client_fd_;
    if (stop_ || fd == -1) return;
    pollfd p{fd, POLLRDHUP, 0};
    // A zero-time poll checks for a hang-up before each byte, so the trickle stops as soon as the
    // client closes.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return;
    if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
    // The gap is slept in slices of at most 20 ms so stop_ can interrupt it; 50 ms sleeps 20, 20
    // and 10.
    for (int waited = 0; waited < ms && !stop_; waited += kSliceMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSliceMs, ms - waited)));
  }
}

void ScriptedServer::Run() {
  using Kind = ScriptStep::Kind;
  // done_ is set even here, so WaitDone returns true and the test must check failures().
  if (!AcceptClient()) {
    done_ = true;
    return;
  }
  // After Silence or Flood, lines left unanswered are expected and are not counted as faults after
  // the script.
  bool silent = false;
  for (size_t i = 0; i < script_.size() && !stop_; ++i) {
    const ScriptStep& step = script_[i];
    const std::string where = "step " + std::to_string(i + 1) + ": ";
    switch (step.kind) {
      case Kind::Expect: {
        std::string line;
        // client_fd_ is -1 after a Close step that no Accept followed.
        if (client_fd_ == -1 || !ReadLine(line)) {
          Fail(where + "expected \"" + step.expect + "\", the client sent nothing more");
          done_ = true;
          return;
        }
        Record(line, false);
        if (!Matches(step.expect, line)) {
          Fail(where + "expected \"" + step.expect + "\", got \"" + line + "\"");
          // Hanging up on a mismatch makes the client see a closed connection instead of waiting
          // for a reply.
          CloseClient();
          done_ = true;
          return;
        }
        SendBytes(step.reply);
        break;
      }
      case Kind::Group: {
        size_t from = 0;
        bool failed = false;
        // Using <= reads the segment after the last LF too. For "A\nB", from goes 0, 2, then 4,
        // which ends the loop.
        while (from <= step.expect.size() && !failed) {
          auto to = step.expect.find('\n', from);
          if (to == std::string::npos) to = step.expect.size();
          const std::string expect = step.expect.substr(from, to - from);
          from = to + 1;
          std::string line;
          if (client_fd_ == -1 || !ReadLine(line)) {
            Fail(where + "expected \"" + expect + "\" of a group, the client sent nothing more");
            failed = true;
          } else {
            Record(line, false);
            if (!Matches(expect, line)) {
              Fail(where + "expected \"" + expect + "\" of a group, got \"" + line + "\"");
              failed = true;
            }
          }
        }
        if (failed) {
          CloseClient();
          done_ = true;
          return;
        }
        // Replies go out only after every line of the group has arrived.
        SendBytes(step.reply);
        break;
      }
      case Kind::Data: {
        std::string block;
        if (client_fd_ == -1 || !ReadData(block)) {
          Fail(where + "expected a data block ending in \".\"");
          done_ = true;
          return;
        }
        // A data block is recorded in both received_ and data_.
        Record(block, true);
        SendBytes(step.reply);
        break;
      }
      case Kind::Send: SendBytes(step.reply); break;
      case Kind::Close: CloseClient(); break;
      case Kind::Accept:
        if (!AcceptClient()) {
          done_ = true;
          return;
        }
        break;
      // This sleep does not check stop_, so the destructor waits for it to finish.
      case Kind::Pause: std::this_thread::sleep_for(std::chrono::milliseconds(step.ms)); break;
      case Kind::Silence: silent = true; break;
      case Kind::Flood:
        // What the client sent during the flood went unanswered on purpose.
        FloodClient(step.reply);
        silent = true;
        break;
      case Kind::Trickle: TrickleClient(step.reply, step.ms); break;
      case Kind::Deaf:
        // The client is never read here, only polled for a hang-up, and the run ends whatever
        // steps remain.
        while (!stop_ && client_fd_ != -1) {
          pollfd p{client_fd_, POLLRDHUP, 0};
          if (::poll(&p, 1, kSliceMs) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
        }
        CloseClient();
        done_ = true;
        return;
    }
  }
  // The script has run out: record whatever else arrives until the client
  // hangs up. Only lines sent to a server that still answered are faults.
  while (!stop_ && client_fd_ != -1) {
    std::string line;
    if (!ReadLine(line)) break;
    Record(line, false);
    if (!silent) Fail("after the script: unexpected \"" + line + "\"");
  }
  CloseClient();
  // done_ is set only after the connection is closed, which is what WaitDone waits for.
  done_ = true;
}

}  // namespace testsupport
