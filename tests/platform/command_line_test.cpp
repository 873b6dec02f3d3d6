#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/version.h"

using platform::AnswerInfoOptions;

namespace {

const platform::ProgramUsage kUsage{"penwright", "[FILE]", "Sends newsletters.", "FILE  loaded at start"};

// What the program is given, whether it ends at once, and what it says.
TEST(CommandLine, VersionAndHelpEndTheProgramOtherArgumentsGoOn) {
  struct Case {
    std::vector<const char*> args;  // after the program's name
    bool answered;
    std::string starts;  // start of what is written
  };
  const std::string version = std::string("penwright ") + platform::kVersion + "\n";
  const Case cases[] = {
      {{}, false, ""},
      {{"letter.txt"}, false, ""},
      {{"--version"}, true, version},
      {{"letter.txt", "--version"}, true, version},
      {{"--help"}, true, "Usage: penwright [FILE]\n\nSends newsletters.\n\nFILE  loaded at start\n\nOptions:"},
      {{"-h"}, true, "Usage: penwright [FILE]"},
      {{"--", "--help"}, false, ""},  // a file that happens to be called --help
      {{"--versions"}, false, ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"penwright"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out;
    const auto status = AnswerInfoOptions(static_cast<int>(argv.size()), argv.data(), kUsage, out);
    std::string trace;
    for (const char* a : c.args) trace += std::string(a) + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(status.has_value(), c.answered);
    if (status) {
      EXPECT_EQ(*status, 0);
    }
    EXPECT_EQ(out.str().substr(0, c.starts.size()), c.starts);
    if (!c.answered) {
      EXPECT_EQ(out.str(), "");
    }
  }
}

}  // namespace
