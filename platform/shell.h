// Opening documents and starting programs the way the desktop's shell does.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Asks the desktop to open file with its default action, detached (never
// waited for). Each of file, parameters and folder is cut to 79 bytes.
// - An executable file starts in folder with parameters (split at blanks).
//   A missing ".exe" suffix resolves to the file without it; a bare program
//   name ("Sifter") is looked up case-insensitively next to the running
//   program, then on PATH.
// - "notepad"/"notepad.exe" open the file named by parameters (+ ".txt" when
//   it has no extension; created empty when missing) in the text editor.
// - "penwright.hlp" opens the installed help document.
// - Anything else that exists opens with xdg-open.
// Returns a value above 32 on success, as the shell's open operation does;
// otherwise kFileNotFound when there is nothing to open, or kNoProgram when
// it could not be started or the desktop has no program for it (xdg-open
// ending at once with a failure). The windows say which went wrong
// (ui/open_document.h).
inline constexpr int kFileNotFound = 2;
inline constexpr int kNoProgram = 31;
int OpenWithShell(const std::string& file, const std::string& parameters, const std::string& folder,
                  int show_command);

// Replaces the launcher (tests record what would have been started instead).
// folder may be empty.
struct ShellLaunch {
  std::string program;
  std::vector<std::string> arguments;
  std::string folder;
};
void SetShellLauncher(bool (*launcher)(const ShellLaunch&));

// What the launch would be for these arguments, without starting anything
// (false when the file cannot be found). Used by OpenWithShell and tests.
bool ResolveShellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                      ShellLaunch& out);

// The folder of the running program (from /proc/self/exe).
std::string ProgramFolder();
// Where the help document lives: $PENWRIGHT_HELP when set, else the data
// folder's "penwright.html", else the installed share/penwright copy.
std::string HelpDocumentPath();

}  // namespace platform
