// Reading penwright-send's command line: what each option sets, and every
// command line that must be refused before anything is sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "newsletter/cli/progress_output.h"
#include "newsletter/cli/send_command.h"

namespace {

using newsletter::SendMode;
using newsletter::cli::JournalChoice;
using newsletter::cli::ParseSendCommand;
using newsletter::cli::SendCommand;

// Each case pairs a command line that must be accepted with its own checks, which look only at the
// fields its options touch; a case that throws fails the test.
TEST(SendCommandTest, OptionsSetWhatTheySay) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const SendCommand&)> check;
  };
  const Case cases[] = {
      {{"--list", "News", "--newsletter", "Spring"},
       [](const SendCommand& c) {
         EXPECT_EQ(c.list, "News");
         EXPECT_EQ(c.newsletter, "Spring");
         EXPECT_FALSE(c.subject.has_value());  // the saved name is the subject then
         EXPECT_FALSE(c.mode.has_value());     // the list's settings decide
         // Without --resume or --discard-journal the journal choice stays None.
         EXPECT_EQ(c.journal, JournalChoice::None);
       }},
      {{"--list=News", "--body=a.txt", "--subject=Hello"},
       [](const SendCommand& c) {
         // The "--option=value" form sets the same fields as the spaced form used in the first
         // case.
         EXPECT_EQ(c.body_file, "a.txt");
         EXPECT_EQ(c.subject, "Hello");
       }},
      {{"--list", "News", "--body", "a.txt", "--subject", ""},
       [](const SendCommand& c) { EXPECT_EQ(c.subject, ""); }},
      {{"--list", "News", "--body", "a.txt", "--subject", "--each is a word"},
       [](const SendCommand& c) { EXPECT_EQ(c.subject, "--each is a word"); }},
      {{"--list", "News", "--newsletter", "S", "--attach", "a.pdf", "--attach=b.pdf"},
       [](const SendCommand& c) { EXPECT_EQ(c.attachments, (std::vector<std::string>{"a.pdf", "b.pdf"})); }},
      {{"--list", "News", "--newsletter", "S", "--resume", "--each"},
       [](const SendCommand& c) {
         // Journal and mode options are independent, so one command line can set both.
         EXPECT_EQ(c.journal, JournalChoice::Resume);
         EXPECT_EQ(c.mode, SendMode::EachSubscriber);
       }},
      {{"--list", "News", "--newsletter", "S", "--discard-journal", "--grouped"},
       [](const SendCommand& c) {
         EXPECT_EQ(c.journal, JournalChoice::Discard);
         EXPECT_EQ(c.mode, SendMode::Grouped);
       }},
      {{"--single", "--list", "News", "--newsletter", "S"},
       [](const SendCommand& c) { EXPECT_EQ(c.mode, SendMode::Single); }},
      {{"--list", "News", "--newsletter", "S", "--test"}, [](const SendCommand& c) { EXPECT_TRUE(c.test); }},
  };
  // SCOPED_TRACE prints the argument vector with any failure, since the checks carry no message
  // naming their case.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    c.check(ParseSendCommand(c.args));
  }
}

// Each command line must throw EUsage whose message contains reason as a substring; a parse that
// returns is reported as "accepted".
TEST(SendCommandTest, CommandLinesThatCannotBeFollowedAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    // Only a fragment of the message, so wording around it may change without breaking the test.
    const char* reason;
  };
  const Case cases[] = {
      {{}, "--list is missing"},
      {{"--list", "News"}, "--newsletter or --body is missing"},
      {{"--list", "News", "--newsletter", "S", "--body", "a.txt", "--subject", "x"}, "not both"},
      {{"--list", "News", "--body", "a.txt"}, "--subject is missing"},
      {{"--list"}, "--list needs a value"},
      {{"--list="}, "--list needs a value"},
      {{"--list", "A", "--list", "B", "--newsletter", "S"}, "--list is given twice"},
      {{"--list", "News", "--newsletter", "S", "--resume", "--discard-journal"}, "not both"},
      {{"--list", "News", "--newsletter", "S", "--each", "--single"}, "only one of"},
      {{"--list", "News", "--newsletter", "S", "--test", "--resume"}, "--test"},
      {{"--list", "News", "--newsletter", "S", "--test=yes"}, "takes no value"},
      {{"--list", "News", "--newsletter", "S", "--bcc"}, "Unknown option --bcc"},
      {{"--list", "News", "--newsletter", "S", "stray"}, "Unexpected argument \"stray\""},
      {{"--list", "News", "--newsletter", "S", "--attach", ""}, "--attach needs a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    try {
      ParseSendCommand(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const newsletter::cli::EUsage& e) {
      // The full message is streamed on failure so the actual wording can be seen.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// Only a .html or .htm ending counts, in any capitals; a bare "html" with no dot is not an HTML
// body.
TEST(SendCommandTest, HtmlBodiesAreKnownByTheirNameInAnyCapitals) {
  EXPECT_TRUE(newsletter::cli::IsHtmlBodyFile("spring.html"));
  EXPECT_TRUE(newsletter::cli::IsHtmlBodyFile("SPRING.HTM"));
  EXPECT_FALSE(newsletter::cli::IsHtmlBodyFile("spring.txt"));
  EXPECT_FALSE(newsletter::cli::IsHtmlBodyFile("html"));
}

// Both outputs get the same counts, including a repeat and small steps. The file output prints a
// line only when the percentage changes: 1 and 2 of 400 still show 0%, so only 0% and 400 of 400
// (100%) appear.
TEST(ProgressOutputTest, ATerminalGetsOneRedrawnBarAFileOneLinePerPercent) {
  std::ostringstream terminal, file;
  // The bool picks terminal mode: true redraws one bar in place, false writes plain lines.
  newsletter::cli::ProgressOutput bar(terminal, true), lines(file, false);
  for (int done : {0, 1, 1, 2, 400}) {
    bar.Show({.entries_done = done, .entries = 400, .parts_done = 0, .parts = 0});
    lines.Show({.entries_done = done, .entries = 400, .parts_done = 0, .parts = 0});
  }
  bar.End();
  lines.End();
  EXPECT_EQ(file.str(),
            "Progress: 0 of 400 (0%)\n"
            "Progress: 400 of 400 (100%)\n");
  const std::string drawn = terminal.str();
  // Redraws begin with a carriage return and end with no newline; the single newline comes from
  // End.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\n'), 1);  // ended once, after the last bar
  // At 100% the bar is 30 '#' characters wide, followed by the percentage and the counts.
  EXPECT_NE(drawn.find("\r[##############################] 100%  400 of 400\n"), std::string::npos)
      << drawn;
}

}  // namespace

namespace {

// As a shell or a package check asks it: no display, and Qt told to use one.
TEST(PenwrightSendInfoTest, VersionAndHelpAnswerWithoutADisplay) {
  const std::string program = std::string(PW_BINARY_DIR) + "/newsletter/cli/penwright-send";
  struct Case {
    const char* option;
    const char* starts;
  };
  const Case cases[] = {{"--version", "penwright-send "}, {"--help", "Usage: penwright-send --list NAME"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Unsetting DISPLAY and WAYLAND_DISPLAY while forcing the xcb platform means any attempt to
    // open a display would fail; 2>&1 captures stderr with stdout.
    FILE* p = ::popen(("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" + program + "' " + c.option + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose returns the shell's wait status, which is 0 only when the program exited with status
    // 0.
    EXPECT_EQ(::pclose(p), 0) << out;
    // rfind with position 0 can match only at the start, so this checks the output begins with the
    // expected text.
    EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
  }
}

}  // namespace
