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
    run.SetProgressHook([&](const newsletter::RunProgress& p) { progress.push_back(p.entries_done); });
    run.Run(*mailer, newsletter::SendMode::Grouped, "list@x.org");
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

namespace {

// The text of a data block without its Date and Message-ID lines.
std::string WithoutDateAndId(const std::string& block, std::string& id) {
  std::string out;
  size_t pos = 0;
  while (pos < block.size()) {
    const auto eol = block.find("\r\n", pos);
    const size_t next = eol == std::string::npos ? block.size() : eol + 2;
    const std::string line = block.substr(pos, next - pos);
    if (line.rfind("Message-ID:", 0) == 0) id = line;
    if (line.rfind("Date:", 0) != 0 && line.rfind("Message-ID:", 0) != 0) out += line;
    pos = next;
  }
  return out;
}

}  // namespace

// The groups of a run share one encoding of the newsletter; the next run,
// with the newsletter edited in between, must not go out with the old text.
TEST(GroupedRunConnection, NextRunSendsTheEditedNewsletter) {
  const Steps one_run = Greeting() + Group(kFirst) + Group(kSecond) + Steps{Expect("QUIT", "221 bye")};
  ScriptedServer server(one_run + Steps{Accept()} + one_run);
  auto mailer = newsletter::MakeSmtpMailer();
  mailer->SetServer(server.address());
  mailer->SetTimeOut(2);
  mailer->SetSender("The List", "list@x.org");
  mailer->SetSubject("News");
  const std::vector<std::string> entries = {"r1@x.org", "r2@x.org", "r3@x.org", "r4@x.org",
                                            "r5@x.org", "r6@x.org", "r7@x.org"};
  mailer->SetBody({"First issue", ".dotted line"});
  newsletter::SendRun(entries).Run(*mailer, newsletter::SendMode::Grouped, "list@x.org");
  mailer->SetBody({"Second issue"});
  newsletter::SendRun(entries).Run(*mailer, newsletter::SendMode::Grouped, "list@x.org");
  EXPECT_TRUE(server.WaitDone()) << "script not finished or connection left open";
  EXPECT_EQ(server.failures(), "");

  const auto data = server.data();
  ASSERT_EQ(data.size(), 4u);
  std::vector<std::string> ids(4);
  for (size_t i = 0; i < 4; ++i) {
    const bool second = i >= 2;
    EXPECT_EQ(data[i].find("Second issue") != std::string::npos, second) << data[i];
    EXPECT_EQ(data[i].find("First issue") != std::string::npos, !second) << data[i];
    EXPECT_NE(data[i].find("Date:"), std::string::npos) << data[i];
  }
  // Within a run the groups differ only in their date and identity (blind
  // copies are not written), and no two messages share an identity.
  EXPECT_EQ(WithoutDateAndId(data[0], ids[0]), WithoutDateAndId(data[1], ids[1]));
  EXPECT_EQ(WithoutDateAndId(data[2], ids[2]), WithoutDateAndId(data[3], ids[3]));
  EXPECT_NE(data[0].find("\r\n..dotted line\r\n"), std::string::npos) << data[0];
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(ids[i].empty());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ids[i]), 1) << ids[i];
  }
}
