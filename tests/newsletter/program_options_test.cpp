// Both programs answer --version and --help from a shell, without a display
// and without opening a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/version.h"

namespace {

struct ProgramRun {
  std::string out;
  int status = -1;
};

ProgramRun RunProgram(const std::string& command) {
  ProgramRun r;
  // No display at all: the options must be answered before Qt starts.
  FILE* p = ::popen(("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = ::pclose(p);
  return r;
}

TEST(ProgramOptions, BothProgramsAnswerVersionAndHelpWithoutADisplay) {
  struct Case {
    const char* program;  // under the build folder
    const char* name;
  };
  const Case cases[] = {{"/newsletter/penwright", "penwright"}, {"/watcher/sifter", "sifter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string program = std::string(PW_BINARY_DIR) + c.program;
    const ProgramRun version = RunProgram(program + " --version");
    EXPECT_EQ(version.status, 0) << version.out;
    EXPECT_EQ(version.out, std::string(c.name) + " " + platform::kVersion + "\n");
    const ProgramRun help = RunProgram(program + " --help");
    EXPECT_EQ(help.status, 0) << help.out;
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + c.name, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
  }
}

}  // namespace
