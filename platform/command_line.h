// The options every program of the suite answers before it opens a window:
// --version and --help (also -h). They work without a display, so a shell,
// a package check or a desktop entry validator can ask them.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace platform {

struct ProgramUsage {
  std::string name;       // as typed: "penwright"
  std::string arguments;  // after the name in the usage line: "[FILE]"
  std::string summary;    // one paragraph: what the program does
  std::string details;    // further lines (arguments, files), may be empty
};

// Looks at the arguments after the program's name. --version writes
// "<name> <version>", --help (or -h) the usage; either answers the exit
// status 0 and the program ends. Nothing is answered for other arguments,
// which the program reads as before. An option that comes after "--" is an
// argument.
std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, const ProgramUsage& usage,
                                     std::ostream& out);

}  // namespace platform
