// penwright-send as a script or a timer starts it, against aiosmtpd on
// loopback, with no display and no session bus: what the subscribers get,
// the exit status of each outcome, the test send, and a run killed half-way
// then resumed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "newsletter/newsletter_store.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "support/mail_servers.h"
#include "support/python_email.h"
#include "support/test_support.h"

namespace {

namespace list_values = settings::list_values;

// The program built in this tree; it is run directly, never through PATH.
const std::string kProgram = std::string(PW_BINARY_DIR) + "/newsletter/cli/penwright-send";

class PenwrightSendTest : public ::testing::Test {
 public:
  // Runs before each test, so every run starts with no display or session variables and with Path
  // and Monitor written into the sandbox's settings.
  void SetUp() override {
    // What a timer or a server has: no screen, no desktop session.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    SetOption("Path", data());
    SetOption("Monitor", "requests@example.org");
    std::filesystem::create_directories(data());
  }

  // The lists' folder lies inside the sandbox, so each test gets its own.
  std::string data() const { return sandbox.dir() / "lists"; }
  std::string ListFile(const std::string& list, const std::string& file) const {
    return data() + "/Mailing Lists/" + list + "/" + file;
  }
  // Each call opens its own registry object on the options key, creating the key when missing.
  void SetOption(const std::string& name, const std::string& value) {
    settings::TRegistry reg;
    reg.OpenKey(settings::kOptionsKey, true);
    reg.WriteString(name, value);
  }
  // The list News, returning to owner@example.org, with these subscribers.
  void MakeNews(const std::vector<std::string>& subscribers) {
    settings::TRegistry reg;
    reg.OpenKey(settings::ListKey("News"), true);
    settings::Write(reg, list_values::kReturnEmail, "owner@example.org");
    settings::Write(reg, list_values::kSendersName, "Garden Club");
    settings::Write(reg, list_values::kUnsubscribe, "leave news");
    std::filesystem::create_directories(data() + "/Mailing Lists/News");
    // Each subscriber becomes one line ending in CRLF.
    std::string text;
    for (const auto& s : subscribers) text += s + "\r\n";
    testsupport::WriteFile(ListFile("News", "members.usr"), text);
  }
  void SetListFlag(settings::TFlag flag, bool value) {
    settings::TRegistry reg;
    reg.OpenKey(settings::ListKey("News"), true);
    settings::Write(reg, flag, value);
  }
  void SetListNumber(settings::TNumber number, int value) {
    settings::TRegistry reg;
    reg.OpenKey(settings::ListKey("News"), true);
    settings::Write(reg, number, value);
  }
  // Writes the text into the work folder and returns its path, ready for --body or --attach.
  std::string Body(const std::string& name, const std::string& text) {
    const std::string path = work / name;
    testsupport::WriteFile(path, text);
    return path;
  }

  struct Result {
    int status = -1;
    std::string output;  // standard output and error
  };
  // The program's name goes first, then the arguments; the status is RunToEnd's and the output is
  // read back from run.log.
  Result Send(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string log = work / "run.log";
    Result r;
    r.status = testsupport::RunToEnd(argv, log);
    r.output = testsupport::ReadFile(log);
    return r;
  }

  static std::vector<std::string> Readers(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("reader" + std::to_string(i) + "@example.org");
    return out;
  }
  // How many copies each address got over the deliveries.
  static std::map<std::string, int> Copies(const std::vector<testsupport::SmtpSink::Delivery>& deliveries) {
    // A delivery to several recipients adds one to each of them.
    std::map<std::string, int> copies;
    for (const auto& d : deliveries)
      for (const auto& r : d.rcpt_to) copies[r]++;
    return copies;
  }

  testsupport::SettingsSandbox sandbox;
  testsupport::TempDir work;
};

TEST_F(PenwrightSendTest, ASavedNewsletterGoesToTheListAsTheWindowWouldSendIt) {
  testsupport::SmtpSink sink;
  SetOption("SMTP Server", sink.address());
  MakeNews({"ann@example.org", "bob@example.org", "Ann@Example.org", "no address here"});
  SetListFlag(list_values::kUseSignature, true);
  SetListFlag(list_values::kAppendUnsubscribe, true);
  SetListFlag(list_values::kEachSubscriber, true);
  testsupport::WriteFile(ListFile("News", "signature.txt"), "-- \r\nThe Garden Club\r\n");
  const std::string leaflet = Body("leaflet.txt", "Tulip sale on Saturday.\n");
  // As the editor saves it: its own rich-text form, here with bold.
  newsletter::NewsletterStore store(data(), "News");
  // Saved under "Spring issue" for the list News; the run below names both in lower case and still
  // finds them.
  store.Save("Spring issue",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\"><html><head></head><body>"
             "<p>Dear readers, the <b>tulips</b> are out.</p></body></html>",
             {leaflet});

  const Result r = Send({"--list", "news", "--newsletter", "spring issue"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Progress: 4 of 4 (100%)\nSent to 2 subscribers"), std::string::npos) << r.output;

  const auto mails = sink.WaitForDeliveries(2);
  ASSERT_EQ(mails.size(), 2u);
  // One copy each: the case-only copy and the line with no address got none.
  EXPECT_EQ(Copies(mails), (std::map<std::string, int>{{"ann@example.org", 1}, {"bob@example.org", 1}}));
  for (const auto& mail : mails) {
    EXPECT_EQ(mail.mail_from, "owner@example.org");
    const PythonReading m = ReadWithPython(mail.message);
    EXPECT_EQ(m.One("subject"), "Spring issue");
    // Each subscriber gets a message of its own, so the To header names that message's one
    // envelope recipient.
    EXPECT_NE(m.One("to").find(mail.rcpt_to.at(0)), std::string::npos) << m.One("to");
    const std::string body = m.One("body");
    EXPECT_NE(body.find("Dear readers, the tulips are out."), std::string::npos) << body;
    EXPECT_NE(body.find("The Garden Club"), std::string::npos) << body;  // signature
    EXPECT_NE(body.find("leave news"), std::string::npos) << body;       // unsubscribe footer
    EXPECT_NE(m.One("unsubscribe-to"), "") << mail.message;              // list headers
    const auto tree = m.All("tree");
    EXPECT_NE(std::find(tree.begin(), tree.end(), "text/html"), tree.end()) << testing::PrintToString(tree);
    const auto parts = m.All("part");
    EXPECT_NE(std::find(parts.begin(), parts.end(), "text/plain\tleaflet.txt"), parts.end())
        << testing::PrintToString(parts);
    // This local data hides the fixture's data() inside the loop.
    const auto data = m.All("part-data");
    EXPECT_NE(std::find(data.begin(), data.end(), "Tulip sale on Saturday.\n"), data.end());
  }
  // A run that ends leaves no journal behind.
  EXPECT_FALSE(testsupport::Exists(ListFile("News", "run.journal")));  // a finished run keeps none
}

TEST_F(PenwrightSendTest, ABodyFileGoesInItsFormAfterTheListHeader) {
  struct Case {
    const char* file;
    const char* text;
    const char* plain_starts;  // the plain body a reader shows
    bool html;                 // an HTML alternative goes too
  };
  // The extension is matched regardless of case: spring.HTML is read as HTML and also gets the
  // HTML alternative.
  const Case cases[] = {
      {"spring.txt", "Grüße an alle.\r\nSee you.\r\n", "GARDEN NEWS\r\nGrüße an alle.\r\nSee you.", false},
      {"spring.HTML", "<html><body><p>Grüße an <b>alle</b>.</p><p>See you.</p></body></html>",
       "GARDEN NEWS\r\nGrüße an alle.\r\nSee you.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testsupport::SmtpSink sink;
    SetOption("SMTP Server", sink.address());
    MakeNews({"ann@example.org"});
    SetListFlag(list_values::kUseHeader, true);
    testsupport::WriteFile(ListFile("News", "header.txt"), "GARDEN NEWS\r\n");

    // The subject has non-ASCII letters; the Python reading decodes it before comparing.
    const Result r = Send({"--list", "News", "--body", Body(c.file, c.text), "--subject", "Frühling"});
    EXPECT_EQ(r.status, 0) << r.output;
    const auto mails = sink.WaitForDeliveries(1);
    ASSERT_EQ(mails.size(), 1u);
    const PythonReading m = ReadWithPython(mails[0].message);
    EXPECT_EQ(m.One("subject"), "Frühling");
    // The header file's text comes first, then the body; from HTML the paragraphs become CRLF
    // lines of plain text.
    EXPECT_TRUE(m.One("body").starts_with(c.plain_starts)) << m.One("body");
    const auto tree = m.All("tree");
    EXPECT_EQ(std::find(tree.begin(), tree.end(), "text/html") != tree.end(), c.html) << testing::PrintToString(tree);
  }
}

TEST_F(PenwrightSendTest, AModeOptionWinsOverTheListsSetting) {
  struct Case {
    const char* option;  // none: the list's own "Each Subscriber"
    std::vector<std::vector<std::string>> envelopes;
  };
  const std::string owner = "owner@example.org";
  // With the list's Each Subscriber, three envelopes of one reader each; --single puts the return
  // address first and all three readers after it; --grouped with a group size of 2 splits three
  // readers into two and one, each envelope led by the return address.
  const Case cases[] = {
      {nullptr, {{"reader1@example.org"}, {"reader2@example.org"}, {"reader3@example.org"}}},
      {"--single", {{owner, "reader1@example.org", "reader2@example.org", "reader3@example.org"}}},
      {"--grouped", {{owner, "reader1@example.org", "reader2@example.org"}, {owner, "reader3@example.org"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "the list's setting");
    testsupport::SmtpSink sink;
    SetOption("SMTP Server", sink.address());
    MakeNews(Readers(3));
    SetListFlag(list_values::kEachSubscriber, true);
    SetListNumber(list_values::kGroupSize, 2);
    std::vector<std::string> args{"--list", "News", "--body", Body("b.txt", "Hello"), "--subject", "Hi"};
    if (c.option) args.push_back(c.option);
    const Result r = Send(args);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<std::string>> envelopes;
    // Envelopes are compared in the order the sink received them.
    for (const auto& d : sink.WaitForDeliveries(c.envelopes.size())) envelopes.push_back(d.rcpt_to);
    EXPECT_EQ(envelopes, c.envelopes);
  }
}

TEST_F(PenwrightSendTest, EachOutcomeHasItsExitStatus) {
  struct Case {
    const char* name;
    testsupport::SmtpSinkOptions server;
    bool server_down;
    std::function<std::vector<std::string>(PenwrightSendTest&)> args;
    int status;
    size_t deliveries;
    const char* says;
  };
  // Arguments shared by most cases: a plain body sent to each subscriber on its own.
  auto news = [](PenwrightSendTest& t) {
    return std::vector<std::string>{"--list", "News", "--body", t.Body("b.txt", "Hello"), "--subject", "Hi", "--each"};
  };
  // Status 0 when every subscriber was served, 1 when some were refused and the rest served, 2
  // when nothing could be sent or the command was wrong.
  const Case cases[] = {
      {"every subscriber served", {}, false, news, 0, 3, "Sent to 3 subscribers"},
      {"one refused for good", {.refuse = {"reader2@example.org"}}, false, news, 1, 2, "reader2@example.org"},
      {"server not there", {}, true, news, 2, 0, "Error:"},
      {"no such list",
       {},
       false,
       [](PenwrightSendTest& t) {
         return std::vector<std::string>{"--list", "Old", "--body", t.Body("b.txt", "x"), "--subject", "Hi"};
       },
       2, 0, "There is no mailing list called \"Old\""},
      {"no such saved newsletter",
       {},
       false,
       [](PenwrightSendTest&) { return std::vector<std::string>{"--list", "News", "--newsletter", "Winter"}; },
       2, 0, "no saved newsletter called \"Winter\""},
      {"body not UTF-8",
       {},
       false,
       [](PenwrightSendTest& t) {
         return std::vector<std::string>{"--list", "News", "--body", t.Body("b.txt", "Gr\xFC\xDF"), "--subject", "Hi"};
       },
       2, 0, "is not UTF-8 text"},
      {"attachment missing",
       {},
       false,
       [](PenwrightSendTest& t) {
         return std::vector<std::string>{"--list", "News", "--body", t.Body("b.txt", "x"), "--subject", "Hi",
                                         "--attach", t.work / "gone.pdf"};
       },
       2, 0, "gone.pdf"},
      {"command line wrong",
       {},
       false,
       [](PenwrightSendTest&) { return std::vector<std::string>{"--list", "News"}; },
       2, 0, "penwright-send --help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SmtpSink sink(c.server);
    SetOption("SMTP Server", c.server_down ? "127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort())
                                           : sink.address());
    MakeNews(Readers(3));
    // Arguments are built per case through the function, because Body writes into this fixture's
    // work folder.
    const Result r = Send(c.args(*this));
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    // With deliveries expected, the test waits for them; with none expected, it waits 200 ms so a
    // late delivery would still be counted.
    if (c.deliveries) sink.WaitForDeliveries(c.deliveries);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.deliveries ? 0 : 200));
    // An exact count, so extra deliveries fail as well as missing ones.
    EXPECT_EQ(sink.Deliveries().size(), c.deliveries);
  }
}

TEST_F(PenwrightSendTest, TheTestSendGoesToTheReturnAddressAlone) {
  testsupport::SmtpSink sink;
  SetOption("SMTP Server", sink.address());
  MakeNews(Readers(4));
  const Result r = Send({"--list", "News", "--body", Body("b.txt", "Hello"), "--subject", "Hi", "--test"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Test sent to owner@example.org"), std::string::npos) << r.output;
  const auto mails = sink.WaitForDeliveries(1);
  ASSERT_EQ(mails.size(), 1u);
  // Only the return address receives it, though the list has four readers.
  EXPECT_EQ(mails[0].rcpt_to, (std::vector<std::string>{"owner@example.org"}));
  EXPECT_FALSE(testsupport::Exists(ListFile("News", "run.journal")));
}

// Waits until the run's journal names at least n served subscribers.
bool WaitForServed(const std::string& journal, int n) {
  // Polls up to 600 times 20 ms, about 12 seconds, before giving up.
  for (int i = 0; i < 600; ++i) {
    if (testsupport::Exists(journal)) {
      const std::string text = testsupport::ReadFile(journal);
      int served = 0;
      // Each "\nserved " found in the journal counts one served subscriber.
      for (size_t at = text.find("\nserved "); at != std::string::npos; at = text.find("\nserved ", at + 1)) ++served;
      if (served >= n) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(PenwrightSendTest, ARunEndedHalfWayAndResumedServesEachSubscriberOnce) {
  // Two ways a run ends early: SIGKILL gives the program no chance to act, SIGTERM lets it stop as
  // the window's Stop does.
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal == SIGKILL ? "killed" : "terminated");
    testsupport::SmtpSink sink;
    SetOption("SMTP Server", sink.address());
    MakeNews(Readers(8));
    // 300 a minute is one message every 200 ms, so eight readers take about 1.6 seconds, time
    // enough to stop the run after three.
    SetListNumber(list_values::kMessagesPerMinute, 300);  // a message every 200 ms
    const std::string journal = ListFile("News", "run.journal");
    // Removed so the round starts with no journal.
    std::filesystem::remove(journal);
    const std::vector<std::string> args{"--list", "News", "--body", Body("b.txt", "Hello"), "--subject", "Hi", "--each"};

    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ChildProcess child;
    child.Start(argv, work / "first.log");
    ASSERT_TRUE(WaitForServed(journal, 3));
    ::kill(child.pid(), signal);
    int status = 0;
    // The child is reaped here, then ChildProcess is told to forget it.
    ASSERT_EQ(::waitpid(child.pid(), &status, 0), child.pid());
    child.Forget();
    if (signal == SIGTERM) {
      // Stopped as the window's Stop does: the summary, and "not done".
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << testsupport::ReadFile(work / "first.log");
      EXPECT_NE(testsupport::ReadFile(work / "first.log").find("Error: Stopped"), std::string::npos)
          << testsupport::ReadFile(work / "first.log");
    }
    ASSERT_TRUE(testsupport::Exists(journal));
    const size_t first = sink.Deliveries().size();
    // Fewer than eight delivered proves the run really stopped half-way.
    EXPECT_LT(first, 8u);

    // Neither option: the stopped run is no reason to send to all again.
    const Result asked = Send(args);
    // Without --resume or --discard-journal the program refuses with status 2 and sends nothing
    // more.
    EXPECT_EQ(asked.status, 2) << asked.output;
    EXPECT_NE(asked.output.find("--resume sends to the"), std::string::npos) << asked.output;
    EXPECT_EQ(sink.Deliveries().size(), first);

    std::vector<std::string> resume = args;
    resume.push_back("--resume");
    const Result resumed = Send(resume);
    EXPECT_EQ(resumed.status, 0) << resumed.output;
    const auto mails = sink.WaitForDeliveries(8);
    std::map<std::string, int> once;
    for (const auto& a : Readers(8)) once[a] = 1;
    // The same sink holds both runs' deliveries, so exactly one copy each means the resumed run
    // skipped those already served.
    EXPECT_EQ(Copies(mails), once);
    EXPECT_FALSE(testsupport::Exists(journal));

    // The run is over: a further resume has nothing to resume and sends nothing.
    const Result again = Send(resume);
    // After a finished resume there is no journal, so resuming again is refused with status 2 and
    // sends nothing.
    EXPECT_EQ(again.status, 2) << again.output;
    EXPECT_NE(again.output.find("no stopped send run"), std::string::npos) << again.output;
    EXPECT_EQ(sink.Deliveries().size(), 8u);
  }
}

TEST_F(PenwrightSendTest, DiscardingTheJournalSendsToEverySubscriber) {
  testsupport::SmtpSink sink;
  SetOption("SMTP Server", sink.address());
  MakeNews(Readers(3));
  testsupport::WriteFile(ListFile("News", "run.journal"), "not a journal at all\n");
  const std::vector<std::string> args{"--list", "News", "--body", Body("b.txt", "Hello"), "--subject", "Hi", "--each"};
  const Result refused = Send(args);
  EXPECT_EQ(refused.status, 2) << refused.output;
  EXPECT_NE(refused.output.find("--discard-journal removes it"), std::string::npos) << refused.output;
  std::vector<std::string> discard = args;
  discard.push_back("--discard-journal");
  const Result r = Send(discard);
  EXPECT_EQ(r.status, 0) << r.output;
  // With the journal discarded, all three readers are sent to again.
  EXPECT_EQ(sink.WaitForDeliveries(3).size(), 3u);
}

}  // namespace
