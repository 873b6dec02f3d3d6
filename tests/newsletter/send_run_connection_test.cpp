// A grouped run through the program's own mailer against scripted servers:
// the groups share one connection, and a server that closes between two of
// them gets the next over a new one, each group delivered once.
#include <gtest/gtest.h>

#include <algorithm>

#include "newsletter/mailer.h"
#include "support/scripted_server.h"

using namespace testsupport::script;
using testsupport::ScriptedServer;
using testsupport::ScriptStep;
using Steps = std::vector<ScriptStep>;

namespace {

Steps Greeting() { return {Send("220 ready"), Expect("EHLO *", "250 hello")}; }

// The group's transaction: To the list's address, then its blind copies.
Steps Group(const std::vector<std::string>& bcc) {
  Steps out{Expect("MAIL FROM:<list@x.org>", "250 ok"), Expect("RCPT TO:<list@x.org>", "250 ok")};
  for (const auto& b : bcc) out.push_back(Expect("RCPT TO:<" + b + ">", "250 ok"));
  out.push_back(Expect("DATA", "354 go"));
  out.push_back(Data("250 queued"));
  return out;
}

const std::vector<std::string> kFirst = {"r1@x.org", "r2@x.org", "r3@x.org", "r4@x.org", "r5@x.org"};
const std::vector<std::string> kSecond = {"r6@x.org", "r7@x.org"};

struct Case {
  const char* name;
  Steps script;
  int connections;
};

}  // namespace

TEST(GroupedRunConnection, GroupsShareAConnectionUntilTheServerCloses) {
  for (const Case& c : {
           Case{"two groups over one connection", Greeting() + Group(kFirst) + Group(kSecond) +
                                                      Steps{Expect("QUIT", "221 bye")},
                1},
           Case{"the server closes between the groups", Greeting() + Group(kFirst) + Steps{Close(), Accept()} +
                                                            Greeting() + Group(kSecond) +
                                                            Steps{Expect("QUIT", "221 bye")},
                2},
       }) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    auto mailer = newsletter::MakeSmtpMailer();
    mailer->SetServer(server.address());
    mailer->SetTimeOut(2);
    mailer->SetSender("The List", "list@x.org");
    mailer->SetSubject("News");
    mailer->SetBody({"Hello"});
    std::vector<int> progress;
    newsletter::SendRun run({"r1@x.org", "r2@x.org", "r3@x.org", "r4@x.org", "r5@x.org", "r6@x.org", "r7@x.org"});
    run.RunGrouped(*mailer, "list@x.org", [&](int taken, int) { progress.push_back(taken); });
    EXPECT_EQ(progress, (std::vector<int>{5, 7}));
    EXPECT_TRUE(server.WaitDone()) << "script not finished or connection left open";
    EXPECT_EQ(server.failures(), "");
    EXPECT_EQ(server.data().size(), 2u);
    EXPECT_EQ(server.connections(), c.connections);
    // Every subscriber once.
    const auto lines = server.received();
    for (const auto& r : {"r1@x.org", "r5@x.org", "r6@x.org", "r7@x.org"})
      EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("RCPT TO:<") + r + ">"), 1) << r;
  }
}
