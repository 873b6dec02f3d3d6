// sifter --once and sifter --headless as the program runs them, without a
// display: Dovecot holding the requests, aiosmtpd receiving the replies, the
// settings store and data folder of the window fixture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <set>
#include <thread>

#include "support/mail_servers.h"
#include "support/scripted_server.h"
#include "window_fixture.h"

namespace watcher {
namespace {

using Texts = std::vector<std::string>;

std::string Mail(const std::string& from, const std::string& subject) { return testing::RequestMail(from, subject); }

// The program with no display of any kind, and no session bus: a server's
// service has neither.
Texts WithoutDisplay(const Texts& arguments) {
  Texts argv{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
             "-u", "DBUS_SESSION_BUS_ADDRESS", SIFTER_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

int Contains(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool WaitFor(const std::function<bool()>& condition, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The exit status of a child that was told to stop; -1 when it did not end
// within the (generous) time.
int WaitForExit(testsupport::ChildProcess& child, int seconds) {
  int status = 0;
  const bool ended = WaitFor([&] { return ::waitpid(child.pid(), &status, WNOHANG) == child.pid(); }, seconds);
  if (!ended) return -1;
  child.Forget();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct HeadlessTest : testing::WindowFixture {
  testsupport::TempDir out;
  std::string output = out / "output.txt";

  // The usual servers' options: a list "news" that answers both requests.
  void UseServers(const testsupport::Pop3Mailbox& box, const testsupport::SmtpSink& sink) {
    ServerOptions("1", box.address(), box.user(), box.password(), sink.address());
    AddList("news", "Join News", "Leave News");
  }
  int Once() { return testsupport::RunToEnd(WithoutDisplay({"--once"}), output); }
  std::string Output() const { return testsupport::ReadFile(output); }
  std::string LogFile() const {
    return testsupport::Exists(data + "/sifter.log") ? testsupport::ReadFile(data + "/sifter.log") : "";
  }
};

TEST_F(HeadlessTest, OnceHandlesTheRequestsAndSaysSoInItsExitStatus) {
  testsupport::Pop3Mailbox box;
  testsupport::SmtpSink sink;
  box.AddMessage(Mail("Ann Example <ann@x.org>", "join news"));
  box.AddMessage(Mail("bob@x.org", "Leave News"));
  box.AddMessage(Mail("dora@x.org", "Lunch on Friday?"));
  UseServers(box, sink);
  testsupport::WriteFile(Members("news"), "bob@x.org\r\n");

  ASSERT_EQ(Once(), 0) << Output();

  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
  const auto replies = sink.WaitForDeliveries(2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].rcpt_to, Texts{"ann@x.org"});
  EXPECT_EQ(replies[1].rcpt_to, Texts{"bob@x.org"});
  const auto left = box.Messages();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].find("Lunch on Friday?"), std::string::npos);
  // The same lines in sifter.log and on standard error.
  for (const std::string& where : {LogFile(), Output()}) {
    EXPECT_EQ(Contains(where, " Sifting Once"), 1) << where;
    EXPECT_EQ(Contains(where, " ADD - ann@x.org added to list"), 1) << where;
    EXPECT_EQ(Contains(where, " DEL - bob@x.org Deleted from list"), 1) << where;
    EXPECT_EQ(Contains(where, " POP - POP3 Connection Closed"), 1) << where;
  }
}

// What each failure answers: 1 for a cycle that ran and failed, 2 for a run
// that could not start; the reason on standard error either way.
struct FailureCase {
  const char* name;
  void (*prepare)(HeadlessTest& t, const testsupport::Pop3Mailbox& box);
  int status;
  const char* said;
};
class HeadlessFailureTest : public HeadlessTest, public ::testing::WithParamInterface<FailureCase> {};

const FailureCase kFailures[] = {
    {"WrongPassword", [](HeadlessTest& t, const auto&) { t.SetOption("POP3 Password", "not the password"); }, 1,
     " POP - -ERR"},
    {"NobodyListens",
     [](HeadlessTest& t, const auto&) {
       t.SetOption("POP3 Server", "127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
     },
     1, " POP - "},
    {"NoDataFolder", [](HeadlessTest& t, const auto&) { t.SetOption("Path", ""); }, 2, "No data folder is set"},
    {"NoInterval",
     [](HeadlessTest&, const auto&) {
       settings::TRegistry reg;
       reg.OpenKey("\\Software\\Penwright\\Options", true);
       reg.DeleteValue("Interval");
     },
     2, " ERR - "},
    {"NoMailServerSet",
     [](HeadlessTest&, const auto&) {
       settings::TRegistry reg;
       reg.OpenKey("\\Software\\Penwright\\Options", true);
       reg.DeleteValue("POP3 Server");
     },
     1, " POP - Server property is required"},
};

TEST_P(HeadlessFailureTest, EachFailureHasItsExitStatus) {
  const FailureCase& c = GetParam();
  testsupport::Pop3Mailbox box;
  testsupport::SmtpSink sink;
  box.AddMessage(Mail("ann@x.org", "join news"));
  UseServers(box, sink);
  c.prepare(*this, box);
  EXPECT_EQ(Once(), c.status) << Output();
  EXPECT_NE(Output().find(c.said), std::string::npos) << Output();
  // Nothing was handled, so nothing is lost: the request waits.
  EXPECT_EQ(box.Messages().size(), 1u);
  EXPECT_FALSE(testsupport::Exists(Members("news")));
}

INSTANTIATE_TEST_SUITE_P(Failures, HeadlessFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessTest, TheServiceRunsCyclesUntilSigterm) {
  testsupport::Pop3Mailbox box;
  testsupport::SmtpSink sink;
  box.AddMessage(Mail("ann@x.org", "join news"));
  UseServers(box, sink);

  testsupport::ChildProcess service;
  service.Start(WithoutDisplay({"--headless"}), output);
  ASSERT_TRUE(WaitFor([&] { return Contains(LogFile(), " POP - POP3 Connection Closed") == 1; }, 60)) << Output();
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
  EXPECT_TRUE(box.Messages().empty());

  // Waiting for the next interval: the signal ends it at once, not a
  // minute later.
  ::kill(service.pid(), SIGTERM);
  EXPECT_EQ(WaitForExit(service, 20), 0) << Output();
  EXPECT_EQ(Contains(LogFile(), " Started Sifting"), 1);
  EXPECT_EQ(Contains(LogFile(), " Stopped Sifting"), 1);
}

// SIGTERM in the middle of many requests: the service ends after the
// request in hand. Every request is then either handled (on the list,
// answered once, deleted) or still waiting, and the next run handles the
// rest: each requester ends on the list with exactly one answer.
TEST_F(HeadlessTest, SigtermDuringACycleLosesNothing) {
  constexpr int kRequests = 120;
  testsupport::Pop3Mailbox box;
  testsupport::SmtpSink sink;
  std::set<std::string> everyone;
  for (int i = 0; i < kRequests; ++i) {
    const std::string address = "reader" + std::to_string(i) + "@x.org";
    everyone.insert(address);
    box.AddMessage(Mail(address, "join news"));
  }
  UseServers(box, sink);

  testsupport::ChildProcess service;
  service.Start(WithoutDisplay({"--headless"}), output);
  ASSERT_TRUE(WaitFor([&] { return Contains(LogFile(), " ADD - ") > 0; }, 60)) << Output();
  ::kill(service.pid(), SIGTERM);
  ASSERT_EQ(WaitForExit(service, 60), 0) << Output();
  const std::string log = LogFile();
  EXPECT_EQ(Contains(log, " Stopped Sifting"), 1);
  EXPECT_EQ(Contains(log, " POP - POP3 Connection Closed"), 1) << "the marks were applied and the box left";

  const int handled = Contains(log, " ADD - ");
  std::string members = testsupport::ReadFile(Members("news"));
  EXPECT_EQ(Contains(members, "\r\n"), handled);
  EXPECT_EQ(box.Messages().size(), static_cast<size_t>(kRequests - handled));
  EXPECT_EQ(sink.WaitForDeliveries(handled).size(), static_cast<size_t>(handled));
  if (handled == kRequests) std::cerr << "note: the whole cycle ended before the signal came\n";

  ASSERT_EQ(Once(), 0) << Output();
  members = testsupport::ReadFile(Members("news"));
  std::set<std::string> on_list;
  for (size_t at = 0, end; (end = members.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_TRUE(on_list.insert(members.substr(at, end - at)).second) << "twice: " << members.substr(at, end - at);
  EXPECT_EQ(on_list, everyone);
  EXPECT_TRUE(box.Messages().empty());
  std::multiset<std::string> answered;
  for (const auto& reply : sink.WaitForDeliveries(kRequests))
    for (const std::string& to : reply.rcpt_to) answered.insert(to);
  EXPECT_EQ(std::set<std::string>(answered.begin(), answered.end()), everyone);
  EXPECT_EQ(answered.size(), everyone.size()) << "someone was answered twice";
}

// A server that greets and then says nothing more: the read waits for the
// POP3 time-out (a minute here), but SIGTERM cancels it; the service ends
// long before the time-out with nothing handled.
TEST_F(HeadlessTest, SigtermCancelsAReadThatWaitsForASilentServer) {
  using namespace testsupport::script;
  testsupport::ScriptedServer pop({Send("+OK ready"), Silence()});
  testsupport::SmtpSink sink;
  BasicOptions("1");
  SetOption("POP3 Server", pop.address());
  SetOption("POP3 Username", "tester");
  SetOption("POP3 Password", "secret");
  SetOption("POP3 Timeout", "60");
  SetOption("SMTP Server", sink.address());
  AddList("news", "Join News", "Leave News");

  testsupport::ChildProcess service;
  service.Start(WithoutDisplay({"--headless"}), output);
  ASSERT_TRUE(WaitFor([&] { return Contains(LogFile(), " POP - Connecting to") == 1; }, 30)) << Output();
  ::kill(service.pid(), SIGTERM);
  EXPECT_EQ(WaitForExit(service, 30), 0) << Output();
  EXPECT_EQ(Contains(LogFile(), " Stopped Sifting"), 1) << LogFile();
  EXPECT_FALSE(testsupport::Exists(Members("news")));
}

// One watcher per data folder: the service refuses --once and the window's
// Start, and a started window refuses the service, each with a message that
// says who is watching; nothing is read from the mailbox by the refused one.
TEST_F(HeadlessTest, TheSecondWatcherIsRefusedByTheLock) {
  testsupport::Pop3Mailbox box;
  testsupport::SmtpSink sink;
  UseServers(box, sink);

  testsupport::ChildProcess service;
  service.Start(WithoutDisplay({"--headless"}), out / "service.txt");
  ASSERT_TRUE(WaitFor([&] { return Contains(LogFile(), " POP - POP3 Connection Closed") == 1; }, 60));
  box.AddMessage(Mail("ann@x.org", "join news"));

  EXPECT_EQ(Once(), 2);
  EXPECT_NE(Output().find("Another sifter (the service, process " + std::to_string(service.pid()) + ")"),
            std::string::npos)
      << Output();

  CreateFormWith(nullptr, nullptr);
  form->startbuttonClick();
  ASSERT_EQ(error_reports.size(), 1u);
  EXPECT_NE(error_reports[0].find("Another sifter (the service"), std::string::npos) << error_reports[0];
  EXPECT_EQ(form->RunState(), TRunState::Idle);
  EXPECT_FALSE(form->WatchLock().Held());
  EXPECT_EQ(box.Messages().size(), 1u);
  EXPECT_FALSE(testsupport::Exists(Members("news")));

  ::kill(service.pid(), SIGTERM);
  ASSERT_EQ(WaitForExit(service, 20), 0);

  // Now the window watches, and the service is the one refused.
  error_reports.clear();
  form->startbuttonClick();
  EXPECT_TRUE(error_reports.empty());
  EXPECT_TRUE(form->WatchLock().Held());
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
  EXPECT_EQ(testsupport::RunToEnd(WithoutDisplay({"--headless"}), output), 2);
  EXPECT_NE(Output().find("Another sifter (the window"), std::string::npos) << Output();

  // Stopped, the window lets go.
  form->stopbuttonClick();
  EXPECT_FALSE(form->WatchLock().Held());
  EXPECT_EQ(Once(), 0) << Output();
}

TEST_F(HeadlessTest, BothModesAtOnceAreRefused) {
  EXPECT_EQ(testsupport::RunToEnd(WithoutDisplay({"--once", "--headless"}), output), 2);
  EXPECT_NE(Output().find("exclude each other"), std::string::npos) << Output();
}

}  // namespace
}  // namespace watcher
