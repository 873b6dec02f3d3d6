/*
 * Scans the arguments for the information options and writes the answer to out. Every other
 * argument is left for the program to read.
 */
#include "platform/command_line.h"

#include <string_view>

#include "platform/version.h"

namespace platform {

std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, const ProgramUsage& usage,
                                     std::ostream& out) {
  // The first --version or --help found wins, scanning stops at "--", and a null argv entry counts
  // as empty.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i] ? argv[i] : "";
    if (a == "--") break;
    if (a == "--version") {
      out << usage.name << ' ' << kVersion << '\n';
      return 0;
    }
    if (a == "--help" || a == "-h") {
      // The space before the arguments is written only when there are some, giving "Usage:
      // penwright [FILE]" or just "Usage: penwright".
      out << "Usage: " << usage.name << (usage.arguments.empty() ? "" : " ") << usage.arguments << "\n\n"
          << usage.summary << "\n\n";
      if (!usage.details.empty()) out << usage.details << "\n\n";
      out << "Options:\n"
          << "  -h, --help     show this help and end\n"
          << "      --version  show the version and end\n\n"
          << "Settings: $XDG_CONFIG_HOME/penwright/registry.db (default ~/.config/penwright).\n";
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace platform
