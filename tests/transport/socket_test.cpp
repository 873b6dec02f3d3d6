// The socket component against scripted loopback servers: reply reading,
// buffering between replies, limits, address and port resolution, and how
// every wait ends by time-out and by cancel (with the order of events).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "event_log.h"
#include "platform/streams.h"
#include "platform/winsock.h"
#include "pump_hook.h"
#include "support/scripted_server.h"
#include "transport/errors.h"
#include "transport/socket.h"

using namespace transport;
using namespace testsupport::script;
using testsupport::ScriptedServer;
using transport_test::EventLog;
using transport_test::PumpHook;

namespace {

// Fixture giving each test a fresh TagSocket that waits at most one second and records its events
// in log. Tests that need the wait ended by something other than the limit raise the time-out
// themselves.
class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared gate is loaded before any socket is used; the Winsock test below shows Open
    // throwing EWinsockDLLError while a socket counts it as unloaded.
    platform::Winsock().Load();
    sock.ServiceName = "smtp";
    sock.DefaultPort = 25;
    sock.SetTimeOut(1);
    // Attached after the settings, so log only holds events from the test body on.
    log.Attach(sock);
  }
  // Open alone already resolves the address and marks the socket connected (see the resolution
  // test); the refused-connection test shows the real connect happens in ConnectToServer, so both
  // calls are needed, in this order.
  void Connect(const ScriptedServer& server) {
    sock.Server = server.address();
    sock.Open();
    sock.ConnectToServer();
  }
  TagSocket sock;
  EventLog log;
};

// ------------------------------------------------------------ reply reading

struct ReplyCase {
  const char* name;
  // Sent in one step, so several replies can share one packet.
  std::string bytes;                 // what the server sends
  // codes and lasts are parallel: entry i is checked after the i-th ReadReply.
  std::vector<int> codes;            // ReadReply results, one per reply
  std::vector<std::string> lasts;    // LastReply after each
};

// For "250-a\r\n250 b\r\n221 bye\r\n" the first ReadReply skips the hyphen lines and returns 250
// with LastReply "250 b". The second returns 221 from bytes that were already buffered.
TEST_F(SocketTest, RepliesAreReadWholeAndNothingOfTheNextIsLost) {
  // 5000 bytes is well past 255, so a line read into a short fixed buffer would come back cut.
  const std::string long_text(5000, 'x');
  const std::vector<ReplyCase> cases = {
      {"single line", "220 ready\r\n", {220}, {"220 ready"}},
      {"three-line reply ends at code and space",
       "250-first\r\n250-second\r\n250 third\r\n", {250}, {"250 third"}},
      {"hyphen later in a spaced first line is a single line",
       "250 a-b-c\r\n354 next\r\n", {250, 354}, {"250 a-b-c", "354 next"}},
      {"two replies in one packet", "220 one\r\n250 two\r\n", {220, 250}, {"220 one", "250 two"}},
      {"reply after a multi-line reply in the same packet",
       "250-a\r\n250 b\r\n221 bye\r\n", {250, 221}, {"250 b", "221 bye"}},
      {"bare LF line ends and trailing CRs", "220 x\n250 y\r\r\n", {220, 250}, {"220 x", "250 y"}},
      {"a line longer than 255 bytes arrives whole", "220 " + long_text + "\r\n", {220},
       {"220 " + long_text}},
      {"no digits gives -1", "hello\r\n", {-1}, {"hello"}},
  };
  // Each case gets its own server and socket, so bytes left over from one case cannot reach the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({SendRaw(c.bytes)});
    TagSocket s;
    s.SetTimeOut(1);
    s.Server = server.address();
    s.Open();
    s.ConnectToServer();
    // If bytes after the first reply were lost, the second ReadReply would wait and fail at the
    // one-second limit.
    for (size_t i = 0; i < c.codes.size(); ++i) {
      EXPECT_EQ(s.ReadReply(), c.codes[i]);
      EXPECT_EQ(s.LastReply, c.lasts[i]);
    }
    // Closing first lets the server's script finish, so WaitDone can report it done.
    s.Close();
    EXPECT_TRUE(server.WaitDone());
  }
}

TEST_F(SocketTest, OverlongReplyLineFailsAndCloses) {
  // 3000 bytes without a line end are three times this limit.
  sock.MaxLineLength = 1000;
  // Silence keeps the connection open, so the failure must come from the line limit and not from
  // the peer closing.
  ScriptedServer server({SendRaw(std::string(3000, 'y') + "\r\n"), Silence()});
  Connect(server);
  // The inner catch checks the message and rethrows, so EXPECT_THROW checks the type as well.
  EXPECT_THROW(
      {
        try {
          sock.ReadReply();
        } catch (const ESocketError& e) {
          EXPECT_EQ(std::string(e.what()), "Server reply line is longer than the allowed maximum");
          throw;
        }
      },
      ESocketError);
  // Hitting the limit also closes the socket.
  EXPECT_FALSE(sock.Connected());
}

TEST_F(SocketTest, EndlessContinuationLinesFailAndClose) {
  // The flood only has "250-" continuation lines and never the final "250 " line, so only this
  // total cap can end the read.
  sock.MaxMultiLineSize = 10000;
  std::string flood;
  while (flood.size() < 50000) flood += "250-and there is more\r\n";
  ScriptedServer server({SendRaw(flood), Silence()});
  Connect(server);
  try {
    sock.ReadReply();
    ADD_FAILURE() << "no error";
  } catch (const ESocketError& e) {
    EXPECT_EQ(std::string(e.what()), "Server answer is larger than the allowed maximum");
  }
  EXPECT_FALSE(sock.Connected());
}

TEST_F(SocketTest, PeerClosingBeforeTheLineEndsFailsAtOnce) {
  // Both an empty partial line and "220 hal" are followed by the server closing; either way the
  // same reset error is expected.
  for (std::string partial : {"", "220 hal"}) {
    SCOPED_TRACE("partial \"" + partial + "\"");
    ScriptedServer server({SendRaw(partial), Close()});
    TagSocket s;
    s.SetTimeOut(30);  // far longer than the test may take: the close must end it
    s.Server = server.address();
    s.Open();
    s.ConnectToServer();
    try {
      s.ReadReply();
      ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
      // An orderly close in the middle of a line is reported with this reset text.
      EXPECT_EQ(std::string(e.what()), "[10054] Connection reset by peer");
    }
    EXPECT_FALSE(s.Connected());
  }
}

// ------------------------------------------------------------ sending

TEST_F(SocketTest, SendLineRefusesLineBreaksAndSendsNothing) {
  // The server expects only NOOP, so any bad line that reached it would show up in received().
  ScriptedServer server({Expect("NOOP", "250 ok")});
  Connect(server);
  // CRLF command injection, an embedded NUL (the length-3 constructor keeps it), a bare LF and a
  // bare CR.
  for (const std::string& bad : std::vector<std::string>{"RCPT TO:<a@b>\r\nDATA", std::string("X\0Y", 3), "A\nB", "A\rB"}) {
    std::string seen;
    // OnError sees the message before SendLine throws.
    sock.OnError = [&](TagSocket*, std::string& m) { seen = m; };
    EXPECT_THROW(sock.SendLine(bad), ESocketError);
    EXPECT_EQ(seen, "A command may not contain CR, LF or NUL characters");
  }
  // After the refusals the connection still works, and received() below proves none of the bad
  // lines were sent.
  sock.SendLine("NOOP");
  EXPECT_EQ(sock.ReadReply(), 250);
  sock.Close();
  ASSERT_TRUE(server.WaitDone()) << server.failures();
  EXPECT_EQ(server.received(), std::vector<std::string>{"NOOP"});
}

TEST_F(SocketTest, SendStreamReportsProgressPerChunk) {
  ScriptedServer server({Silence()});
  Connect(server);
  std::vector<std::pair<int, int>> progress;
  sock.OnProgress = [&](TagSocket*, int perc, int transferred) { progress.emplace_back(perc, transferred); };
  platform::TMemoryStream spool;
  spool.WriteString(std::string(5000, 'a'));
  sock.SendStream(spool);
  // Chunks are 2047 bytes: 2047/5000 is 40.94, shown as 41; 4094 gives 81.88, shown as 82; the
  // last 906 bytes give 100. A closing (0, 0) report follows.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{41, 2047}, {82, 4094}, {100, 5000}, {0, 0}}));
  sock.Close();
}

TEST_F(SocketTest, SendStreamEndingOnAChunkBoundarySendsTheTrailerWithTheData) {
  // 4094 bytes are two whole chunks: no third, empty one (which would have
  // reported 100 twice and sent the trailer on its own), and the trailer
  // arrives right after the data.
  ScriptedServer server({Data("250 stored")});
  Connect(server);
  std::vector<std::pair<int, int>> progress;
  sock.OnProgress = [&](TagSocket*, int perc, int transferred) { progress.emplace_back(perc, transferred); };
  // 4092 bytes plus CRLF make 4094, exactly two 2047-byte chunks.
  const std::string text = std::string(4092, 'b') + "\r\n";
  platform::TMemoryStream spool;
  spool.WriteString(text);
  sock.SendStream(spool, ".\r\n");
  EXPECT_EQ(sock.ReadReply(), 250);
  // 2047 of 4094 is exactly 50, and the data ends at 100 with a single report.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{50, 2047}, {100, 4094}, {0, 0}}));
  sock.Close();
  ASSERT_TRUE(server.WaitDone()) << server.failures();
  // The server's data holds the text with the ".\r\n" trailer straight after it, with nothing in
  // between.
  EXPECT_EQ(server.data().at(0), text + ".\r\n");
}

// 12.5 goes down to the even 12 and 37.5 up to 38; ordinary values such as 40.94 round to the
// nearest whole number.
TEST(RoundedPercent, HalvesGoToEven) {
  EXPECT_EQ(RoundedPercent(1, 8), 12);   // 12.5
  EXPECT_EQ(RoundedPercent(3, 8), 38);   // 37.5
  EXPECT_EQ(RoundedPercent(2047, 5000), 41);
  EXPECT_EQ(RoundedPercent(0, 0), 100);  // an empty stream is all sent
}

// ------------------------------------------------------------ multi-line answers

TEST_F(SocketTest, MultiLineAnswerKeepsBytesAndLeavesTheNextReply) {
  // Each answer is followed in the same packet by a reply that must still be readable. The first
  // keeps the doubled dot and the empty line as they came, the second is an empty answer, and the
  // third has no empty line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Subject: a\r\n..dotted\r\n\r\nbody\r\n.\r\n", "+OK next"},
      {".\r\n", "+OK after empty"},
      {"no empty line\r\n.\r\n", "+OK x"},
  };
  for (const auto& [answer, next] : cases) {
    ScriptedServer server({SendRaw(answer + next + "\r\n")});
    TagSocket s;
    s.SetTimeOut(1);
    s.Server = server.address();
    s.Open();
    s.ConnectToServer();
    platform::TMemoryStream m;
    std::vector<int> percents;
    s.OnProgress = [&](TagSocket*, int perc, int) { percents.push_back(perc); };
    // With -1 as the second argument, the first progress report is -1.
    s.ReadMultiLine(m, -1);
    // The stream holds the answer byte for byte, including the "..dotted" line and the closing
    // ".\r\n".
    EXPECT_EQ(m.DataString(), answer);
    EXPECT_EQ(percents.front(), -1);
    std::string line;
    // ReadLine returns the next reply without its CRLF, from bytes that ReadMultiLine buffered but
    // did not use.
    s.ReadLine(line);
    EXPECT_EQ(line, next);
    s.Close();
  }
}

TEST_F(SocketTest, MultiLineAnswerBeyondTheMaximumFails) {
  sock.MaxMultiLineSize = 10000;
  std::string flood;
  while (flood.size() < 50000) flood += "line of a mailbox that never ends\r\n";
  ScriptedServer server({SendRaw(flood), Silence()});
  Connect(server);
  platform::TMemoryStream m;
  try {
    sock.ReadMultiLine(m, -1);
    ADD_FAILURE() << "no error";
  } catch (const ESocketError& e) {
    EXPECT_EQ(std::string(e.what()), "Server answer is larger than the allowed maximum");
  }
  EXPECT_FALSE(sock.Connected());
  // The stream may go past the cap by at most 16384 bytes; it never holds the whole 50000-byte
  // flood.
  EXPECT_LE(m.Size(), 10000 + 16384);
}

// ------------------------------------------------------------ resolving

TEST_F(SocketTest, ServerPortAndServiceResolution) {
  struct Case {
    std::string server, service;
    uint16_t port;
  };
  // A numeric port in Server wins over the service. A non-numeric suffix falls back to the
  // service's port (pop3 gives 110), an unknown service falls back to DefaultPort, and localhost
  // resolves to 127.0.0.1.
  const std::vector<Case> cases = {
      {"127.0.0.1:2525", "smtp", 2525},
      {"127.0.0.1:letters", "pop3", 110},
      {"127.0.0.1:letters", "no-such-service", 25},
      {"127.0.0.1", "smtp", 25},
      {"localhost:2526", "smtp", 2526},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server + " " + c.service);
    TagSocket s;
    s.DefaultPort = 25;
    s.ServiceName = c.service;
    s.Server = c.server;
    // Only Open is called, with nothing listening, yet RemotePort, the address text and Connected
    // are all set.
    s.Open();
    EXPECT_EQ(s.RemotePort(), c.port);
    EXPECT_EQ(s.RemoteAddressText(), "127.0.0.1");
    EXPECT_TRUE(s.Connected());
  }
}

TEST_F(SocketTest, OpenErrorsFireOnErrorWithTheSameText) {
  struct Case {
    std::string server, service, text;
  };
  // An unresolvable host, an empty Server and an empty service name.
  const std::vector<Case> cases = {
      {"no-such-host.invalid", "smtp", "[11001] Host not found"},
      {"", "smtp", "Server property is required"},
      {"127.0.0.1", "", "Service name is required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    TagSocket s;
    EventLog events;
    events.Attach(s);
    s.SetTimeOut(2);
    s.Server = c.server;
    s.ServiceName = c.service;
    try {
      s.Open();
      ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
    // Exactly two events fire: OnOpen, then OnError with the exception's text; no OnClosing or
    // OnClosed follow.
    EXPECT_EQ(events.events, (std::vector<std::string>{"OnOpen", "OnError:" + c.text}));
    EXPECT_FALSE(s.Connected());
  }
}

TEST_F(SocketTest, OnErrorMayRewordASocketError) {
  // The message is passed by reference, so the text set here becomes the exception's what().
  sock.OnError = [](TagSocket*, std::string& m) { m = "mail server unknown"; };
  sock.Server = "no-such-host.invalid";
  try {
    sock.Open();
    ADD_FAILURE();
  } catch (const ESocketError& e) {
    EXPECT_EQ(std::string(e.what()), "mail server unknown");
  }
}

TEST_F(SocketTest, RefusedConnectionFailsAtOnceWithItsError) {
  // A port that was just free and has no listener.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  ::bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
  ::close(probe);
  // With a 30-second limit, the test only finishes quickly if the refusal itself ends the connect.
  sock.SetTimeOut(30);
  sock.Server = "127.0.0.1:" + std::to_string(ntohs(sa.sin_port));
  sock.Open();
  try {
    sock.ConnectToServer();
    ADD_FAILURE() << "connected";
  } catch (const ESocketError& e) {
    EXPECT_EQ(std::string(e.what()), "[10061] Connection refused");
  }
  // From the error on, the socket fires OnClosing and then OnClosed.
  EXPECT_EQ(log.From("OnError"),
            (std::vector<std::string>{"OnError:[10061] Connection refused", "OnClosing", "OnClosed"}));
  EXPECT_FALSE(sock.Connected());
}

// ------------------------------------------------------------ time-out and cancel

// A listener whose accept queue is full: a further connect gets no answer.
class UnansweredListener {
 public:
  // Listen with a backlog of 0, then three non-blocking connects that are never accepted fill the
  // queue, so the next connect gets no answer.
  UnansweredListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(fd_, 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    for (int i = 0; i < 3; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
      fillers_.push_back(c);
    }
  }
  // Closes the filler connections first, then the listener.
  ~UnansweredListener() {
    for (int c : fillers_) ::close(c);
    ::close(fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_;
  uint16_t port_;
  std::vector<int> fillers_;
};

struct WaitCase {
  const char* wait;
  // Prepares the socket up to the wait and returns the call that waits.
  std::function<std::function<void(TagSocket&)>(TagSocket&)> setup;
  bool has_socket;  // a socket exists when the wait ends (so Close fires)
};

// server and dead belong to the caller and are captured by reference, so whatever a setup creates
// lives until the caller resets or replaces it.
std::vector<WaitCase> Waits(std::unique_ptr<ScriptedServer>& server, std::unique_ptr<UnansweredListener>& dead) {
  // Returns a setup step that starts a server with the given steps and connects to it.
  auto connected = [&server](std::vector<testsupport::ScriptStep> steps) {
    return [&server, steps](TagSocket& s) {
      server = std::make_unique<ScriptedServer>(steps);
      s.Server = server->address();
      s.Open();
      s.ConnectToServer();
    };
  };
  return {
      {"host lookup",
       [](TagSocket& s) {
         // The wait is the lookup in Open, when no socket exists yet, so its case has has_socket
         // false.
         s.Server = "localhost:25";
         return [](TagSocket& t) { t.Open(); };
       },
       false},
      {"connect",
       [&dead](TagSocket& s) {
         dead = std::make_unique<UnansweredListener>();
         // The unanswered connect comes from ConnectToServer, so Open runs here in setup.
         s.Server = dead->address();
         s.Open();
         return [](TagSocket& t) { t.ConnectToServer(); };
       },
       true},
      {"read line",
       [connected](TagSocket& s) {
         connected({Silence()})(s);
         return [](TagSocket& t) { t.ReadReply(); };
       },
       true},
      {"read line after part of it",
       [connected](TagSocket& s) {
         // Part of a line arrives before the silence, so the wait goes on after some data has come
         // in.
         connected({SendRaw("220 par"), Silence()})(s);
         return [](TagSocket& t) { t.ReadReply(); };
       },
       true},
      {"multi-line answer",
       [connected](TagSocket& s) {
         connected({SendRaw("line one\r\n"), Silence()})(s);
         return [](TagSocket& t) {
           platform::TMemoryStream m;
           t.ReadMultiLine(m, -1);
         };
       },
       true},
      {"send to a server that does not read",
       [connected](TagSocket& s) {
         // The server never reads, so sending 64 MiB fills the socket buffers and the send blocks.
         connected({Deaf()})(s);
         return [](TagSocket& t) {
           platform::TMemoryStream big;
           big.SetSize(int64_t{64} << 20);
           t.SendStream(big);
         };
       },
       true},
  };
}

TEST_F(SocketTest, EveryWaitEndsAtTheTimeLimit) {
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<UnansweredListener> dead;
  for (auto& c : Waits(server, dead)) {
    // Skipped because the lookup finishes before any limit could end it.
    if (std::string(c.wait) == "host lookup") continue;  // the resolver answers localhost at once
    SCOPED_TRACE(c.wait);
    TagSocket s;
    EventLog events;
    s.SetTimeOut(1);
    s.ServiceName = "smtp";
    auto wait = c.setup(s);
    // Attached after setup, so only the wait's own events are compared.
    events.Attach(s);
    EXPECT_THROW(wait(s), ETimedOutError);
    // On time-out, OnError comes first and the close events follow.
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"OnError:Operation timed out", "OnClosing", "OnClosed"}));
    EXPECT_FALSE(s.Connected());
    // Stops this case's server before the next case builds its own.
    server.reset();
  }
}

// The hook's callback runs during the wait and cancels once; armed stops it from cancelling again.
// The order differs from a time-out: OnCancel, then the close events if a socket exists, and the
// error last.
TEST_F(SocketTest, CancelEndsEveryWaitInOrder) {
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<UnansweredListener> dead;
  for (auto& c : Waits(server, dead)) {
    SCOPED_TRACE(c.wait);
    TagSocket s;
    EventLog events;
    // A five-second limit means only the cancel can end the wait this soon.
    s.SetTimeOut(5);
    s.ServiceName = "smtp";
    auto wait = c.setup(s);
    events.Attach(s);
    bool armed = true;
    PumpHook hook([&] {
      if (armed) {
        armed = false;
        s.Cancel();
      }
    });
    EXPECT_THROW(wait(s), ECanceledError);
    std::vector<std::string> expected = {"OnCancel"};
    if (c.has_socket) expected.insert(expected.end(), {"OnClosing", "OnClosed"});
    expected.push_back("OnError:Operation has been canceled");
    EXPECT_EQ(events.From("OnCancel"), expected);
    EXPECT_FALSE(s.Connected());
    server.reset();
  }
}

TEST_F(SocketTest, OnErrorCannotRewordATimeOut) {
  ScriptedServer server({Silence()});
  Connect(server);
  // The handler changes the text, but the check below expects the time-out message unchanged.
  sock.OnError = [](TagSocket*, std::string& m) { m = "changed"; };
  try {
    sock.ReadReply();
  } catch (const ETimedOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Operation timed out");
  }
}

// Without Open and ConnectToServer, both reading and sending throw.
TEST_F(SocketTest, ReadingWithoutAConnectionIsRefused) {
  std::string line;
  try {
    sock.ReadLine(line);
    ADD_FAILURE();
  } catch (const ESocketError& e) {
    EXPECT_EQ(std::string(e.what()), "You have to connect to the server first");
  }
  EXPECT_THROW(sock.SendLine("NOOP"), ESocketError);
}

// ------------------------------------------------------------ small parts

TEST(TimeCounter, LimitsOfZeroAndOneExpireAtTheFirstTick) {
  // Limits of 0 and 1 both expire at the first Tick, and a later Start keeps the counter expired.
  for (int limit : {0, 1}) {
    TTimeCounter c;
    c.SetLimit(limit);
    c.Start();
    EXPECT_FALSE(c.Expired());
    c.Tick();
    EXPECT_TRUE(c.Expired());
    c.Start();  // a new start does not forget a limit that ran out
    EXPECT_TRUE(c.Expired());
  }
  TTimeCounter c;
  // A counter that was never set has a limit of 60.
  EXPECT_EQ(c.Limit(), 60);
}

// The flag is set on each socket. With it false Open throws; with it true Open succeeds, though
// nothing needs to listen on port 25.
TEST(Winsock, OpenNeedsTheSharedGateLoaded) {
  TagSocket s;
  s.SetWinsockLoaded(false);
  s.Server = "127.0.0.1:25";
  EXPECT_THROW(s.Open(), EWinsockDLLError);
  s.SetWinsockLoaded(true);
  EXPECT_TRUE(s.WinsockLoaded());
  EXPECT_NO_THROW(s.Open());
}

TEST(WinsockTexts, NumbersReadWithTheirBrackets) {
  // Known codes are shown with the number in brackets before the text.
  EXPECT_EQ(TransportText(10060), "[10060] Connection timed out");
  // 10000 is shown as "[0] No Error".
  EXPECT_EQ(TransportText(10000), "[0] No Error");
  // An unknown code falls back to "Error #" and the number.
  EXPECT_EQ(TransportText(57006), "Error #57006");
  // WsaFromErrno maps ECONNREFUSED to 10061 and EHOSTUNREACH to 10065, which then read as usual.
  EXPECT_EQ(TransportText(WsaFromErrno(ECONNREFUSED)), "[10061] Connection refused");
  EXPECT_EQ(TransportText(WsaFromErrno(EHOSTUNREACH)), "[10065] No Route to Host");
}

}  // namespace
