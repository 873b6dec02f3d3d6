// A scripted loopback server for protocol transcript tests.
//
// It listens on 127.0.0.1 at a free port and plays a table of steps against
// the client: each Expect step reads one line from the client (CR LF
// stripped) and compares it, then sends its reply. Replies are lines: a CR LF
// is added when missing, and an empty reply sends nothing; SendRaw sends bytes exactly (partial lines, bare
// LFs). What the client sent is recorded, so a test can compare the whole
// transcript. Usage:
//
//   using namespace testsupport::script;
//   testsupport::ScriptedServer server({
//       Send("220 ready"),                    // on connect
//       Expect("EHLO *", "250 hello"),        // a trailing * matches any rest
//       Expect("MAIL FROM:<a@b>", "250 ok"),
//       Expect("DATA", "354 go"),
//       Data("250 stored"),                   // reads up to the "." line
//       Expect("QUIT", "221 bye"),
//   });
//   client.Server = server.address();         // "127.0.0.1:<port>"
//   ... run the client ...
//   EXPECT_TRUE(server.WaitDone()) << server.failures();
//   EXPECT_EQ(server.received(), (std::vector<std::string>{...}));
//
// Group(lines, replies) reads every line of a pipelined group before it
// answers any of them, then sends all the replies in one write: a client
// that waits for a reply inside the group waits in vain and fails.
//
// Other steps: Close() hangs up; Accept() waits for the next connection (the
// first is accepted implicitly); Pause(ms) waits; Silence() stops answering
// but keeps the connection open (for time-out and cancel tests); Deaf()
// also stops reading, until the client hangs up. For hostile servers:
// Flood(pattern) sends the pattern over and over (reading and dropping what
// the client sends) until the client hangs up; Trickle(bytes, ms) sends one
// byte every ms milliseconds. Both are bounded in bytes and time. Lines that
// arrive after the script has run out are recorded and counted as failures.
// A data block is recorded as one entry with its raw bytes, "." line
// included; data() gives the data blocks alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct ScriptStep {
  enum class Kind { Expect, Group, Data, Send, Close, Accept, Pause, Silence, Deaf, Flood, Trickle };
  Kind kind;
  std::string expect;  // Expect: the line; a final '*' matches any rest. Group: the lines, "\n" between
  std::string reply;   // bytes sent after the step
  int ms = 0;          // Pause; Trickle: the gap between two bytes
};

namespace script {
ScriptStep Expect(const std::string& line, const std::string& reply);
ScriptStep Group(const std::vector<std::string>& lines, const std::vector<std::string>& replies);
ScriptStep Send(const std::string& reply);
ScriptStep SendRaw(const std::string& bytes);
ScriptStep Data(const std::string& reply);
ScriptStep Close();
ScriptStep Accept();
ScriptStep Pause(int ms);
ScriptStep Silence();
// Stops reading too, so the client's sends fill the buffers and block.
ScriptStep Deaf();
// Repeats pattern until the client hangs up (at most 1 GB or 20 s).
ScriptStep Flood(const std::string& pattern);
// Sends bytes one at a time, ms apart, until they run out or the client
// hangs up.
ScriptStep Trickle(const std::string& bytes, int ms);
// Adds CR LF when the text does not end with a line feed.
std::string Line(const std::string& text);
}  // namespace script

// Scripts are built from pieces: a login, then the case's own steps.
inline std::vector<ScriptStep> operator+(std::vector<ScriptStep> a, const std::vector<ScriptStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<ScriptStep> script);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Waits until the script has run out and the client has closed the last
  // connection (or timeout_ms passed); false on time-out.
  bool WaitDone(int timeout_ms = 2000);
  // Every line the client sent, in order, without CR LF (data blocks as one
  // raw entry).
  std::vector<std::string> received() const;
  std::vector<std::string> data() const;
  // Empty when the client followed the script.
  std::string failures() const;
  int connections() const { return connections_.load(); }
  // True while a client connection is open.
  bool client_connected() const { return client_fd_.load() != -1; }

 private:
  void Run();
  bool AcceptClient();
  bool ReadLine(std::string& line);
  bool ReadData(std::string& block);
  void SendBytes(const std::string& bytes);
  void FloodClient(const std::string& pattern);
  void TrickleClient(const std::string& bytes, int ms);
  void CloseClient();
  void Fail(const std::string& what);
  void Record(const std::string& entry, bool is_data);

  std::vector<ScriptStep> script_;
  int listen_fd_ = -1;
  std::atomic<int> client_fd_{-1};
  uint16_t port_ = 0;
  std::string inbuf_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> received_, data_;
  std::string failures_;
  std::thread thread_;
};

}  // namespace testsupport
