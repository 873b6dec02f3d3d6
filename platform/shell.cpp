/*
 * Turns a shell-style open request into a concrete launch and starts it. ResolveShellOpen maps the
 * request to a ShellLaunch of program, arguments and folder: notepad and the help file get special
 * handling, bare program names go through FindProgram, and documents go to xdg-open. OpenWithShell
 * resolves the request first. It then hands the launch to the launcher set by SetShellLauncher or,
 * when none is set, to SpawnDetached, and maps the outcome to the shell-style return codes.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace platform {

namespace {

// Null until SetShellLauncher is called; after that, OpenWithShell passes every resolved launch to
// it instead of forking.
bool (*g_launcher)(const ShellLaunch&) = nullptr;

bool IsExecutableFile(const std::string& p) {
  struct stat st;
  // True only for a regular file this process may execute; directories and missing paths give
  // false.
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && SameTextAscii(s.substr(s.size() - suffix.size()), suffix);
}

std::string StripExe(const std::string& s) {
  return EndsWithNoCase(s, ".exe") ? s.substr(0, s.size() - 4) : s;
}

// A program given by a bare name: beside the running program (any case),
// then on PATH.
std::string FindProgram(const std::string& name) {
  // For "Sifter.exe" this tries Sifter.exe and sifter.exe, then Sifter and sifter, each in the
  // program folder.
  for (const std::string& n : {name, StripExe(name)}) {
    std::string here = NativePath(ProgramFolder() + "/" + n);
    if (IsExecutableFile(here)) return here;
    std::string lower = NativePath(ProgramFolder() + "/" + LowerCaseAscii(n));
    if (IsExecutableFile(lower)) return lower;
  }
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to the usual system folders, and empty entries are skipped below.
  std::stringstream ss(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    for (const std::string& n : {name, StripExe(name), LowerCaseAscii(StripExe(name))}) {
      std::string p = dir + "/" + n;
      if (IsExecutableFile(p)) return p;
    }
  }
  // An empty result means not found, and ResolveShellOpen then returns false.
  return {};
}

// How long a started program is watched for an early failure: xdg-open
// ends at once with a non-zero status when the desktop has no program for
// the file, while a program that opened it goes on running or ends well.
constexpr int kWatchMs = 1500;

// Starts the program detached (its grandchild runs it, so nobody has to reap
// it) and answers whether it is running or ended well after a short watch.
bool SpawnDetached(const ShellLaunch& l) {
  // argv[0] is the program itself. execvp searches PATH when it has no slash, which is how
  // "xdg-open" is found.
  std::vector<std::string> args{l.program};
  args.insert(args.end(), l.arguments.begin(), l.arguments.end());
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::setsid();
    // setsid detaches the child from the caller's session. The second fork lets the middle process
    // exit, after which init adopts and reaps the program.
    pid_t inner = ::fork();
    if (inner < 0) ::_exit(1);
    if (inner != 0) {
      // The middle process watches the program for a moment, then leaves it
      // running on its own.
      for (int waited = 0; waited < kWatchMs; waited += 10) {
        int status = 0;
        pid_t done = ::waitpid(inner, &status, WNOHANG);
        // A program that ends within the watch decides the result itself: exit status 0 maps to 0,
        // anything else, such as xdg-open finding no handler, maps to 1.
        if (done == inner) ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
        // If waitpid fails there is nothing left to watch, and that counts as success.
        if (done < 0) ::_exit(0);
        ::usleep(10 * 1000);
      }
      ::_exit(0);
    }
    // 127 marks a child that could not start, and the parent sees it as failure because only
    // status 0 succeeds.
    if (!l.folder.empty() && ::chdir(l.folder.c_str()) != 0) ::_exit(127);
    // Standard input and output go to /dev/null, while standard error stays shared with the
    // caller.
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
    }
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // The window stays responsive during the watch.
  int status = 0;
  // Polls the middle process every 5 ms and pumps window events in between, since its watch can
  // last up to 1.5 s.
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // EINTR is retried; any other waitpid error counts as a failed launch.
    if (done < 0 && errno != EINTR) return false;
    ProcessMessages();
    ::usleep(5 * 1000);
  }
  // Example: xdg-open ending with a non-zero status after 200 ms makes the middle process exit 1,
  // so this returns false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Passing null brings back the real fork-based spawn.
void SetShellLauncher(bool (*launcher)(const ShellLaunch&)) { g_launcher = launcher; }

std::string ProgramFolder() {
  char buf[4096];
  // One byte is left over in the buffer. readlink writes no terminating NUL, so the returned
  // length n builds the string.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  // For /opt/pw/bin/pen this gives /opt/pw/bin; any failure gives ".".
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::string HelpDocumentPath() {
  // An empty PENWRIGHT_HELP counts as unset.
  const char* env = std::getenv("PENWRIGHT_HELP");
  if (env && *env) return env;
  // Checked in this order: the share/penwright copy next to the program's folder, then the data
  // home copy. If neither exists, the result is an empty path.
  for (const std::string& p : {ProgramFolder() + "/../share/penwright/penwright.html",
                               DataHome() + "/penwright/penwright.html"}) {
    if (FileExists(p)) return NativePath(p);
  }
  return {};
}

bool ResolveShellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                      ShellLaunch& out) {
  // Cleared first, so a false return never leaves parts of an earlier launch behind.
  out = {};
  out.folder = folder.empty() ? std::string() : NativePath(folder);
  // Takes the name after the last slash or backslash, so "C:\tools\notepad.exe" gives
  // "notepad.exe".
  const std::string base = file.substr(file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);

  if (SameTextAscii(StripExe(base), "notepad")) {
    std::string doc = NativePath(parameters);
    std::string name = doc.substr(doc.rfind('/') == std::string::npos ? 0 : doc.rfind('/') + 1);
    if (name.find('.') == std::string::npos) doc = NativePath(doc + ".txt");
    if (!FileExists(doc)) {
      // Created empty so the editor has a file to open. If it cannot be created, the whole open
      // fails.
      int fd = ::open(doc.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) return false;
      ::close(fd);
    }
    out.program = "xdg-open";
    out.arguments = {doc};
    return true;
  }
  // Only a penwright.hlp that does not exist is redirected; an existing one opens like any other
  // file.
  if (SameTextAscii(base, "penwright.hlp") && !FileExists(file)) {
    std::string help = HelpDocumentPath();
    if (help.empty()) return false;
    out.program = "xdg-open";
    out.arguments = {help};
    return true;
  }

  std::string target;
  // A name containing a separator is treated as a path, and "bin/tool.exe" falls back to
  // "bin/tool" when only that exists.
  if (file.find_first_of("/\\") != std::string::npos) {
    target = NativePath(file);
    if (!FileExists(target) && EndsWithNoCase(file, ".exe")) target = NativePath(StripExe(file));
    if (!FileExists(target)) return false;
  } else if (FileExists(file) && !IsExecutableFile(NativePath(file))) {
    target = NativePath(file);
  } else {
    target = FindProgram(file);
    if (target.empty()) return false;
  }
  // Parameters are split at whitespace with no quote handling, so a quoted name containing a blank
  // becomes two arguments.
  if (IsExecutableFile(target)) {
    out.program = target;
    std::stringstream ss(parameters);
    std::string a;
    while (ss >> a) out.arguments.push_back(a);
  } else {
    out.program = "xdg-open";
    out.arguments = {target};
  }
  return true;
}

int OpenWithShell(const std::string& file, const std::string& parameters, const std::string& folder,
                  int /*show_command*/) {
  ShellLaunch l;
  // Every resolution failure maps to kFileNotFound, including a notepad file that could not be
  // created.
  if (!ResolveShellOpen(file, parameters, folder, l)) return kFileNotFound;
  bool ok = g_launcher ? g_launcher(l) : SpawnDetached(l);
  // Success returns 42, which is above 32 as callers expect.
  return ok ? 42 : kNoProgram;
}

}  // namespace platform
