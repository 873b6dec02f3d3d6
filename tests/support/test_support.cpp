/*
 * Implements the shared test helpers: a folder made with mkdtemp and removed with its contents on
 * destruction, a runner that forks and reports whether the child's body returned, an environment
 * swap that points the XDG config and data folders into such a folder until destruction, and
 * whole-file read and write helpers that throw on failure.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace testsupport {

TempDir::TempDir() {
  const char* t = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/pwtest.XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool InOtherProcess(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    try {
      body();
    } catch (...) {
      // Any exception becomes exit status 1, which the parent reports as false.
      _exit(1);
    }
    _exit(0);  // no exit handlers: they belong to the parent (and its windows)
  }
  int status = 0;
  // Waiting is retried after a signal interrupts it; any other error gives false.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

SettingsSandbox::SettingsSandbox() {
  // Remembering whether each variable was set lets the destructor restore it, or unset it again.
  if (const char* c = std::getenv("XDG_CONFIG_HOME")) {
    had_config_ = true;
    old_config_ = c;
  }
  if (const char* d = std::getenv("XDG_DATA_HOME")) {
    had_data_ = true;
    old_data_ = d;
  }
  std::filesystem::create_directories(config_home());
  std::filesystem::create_directories(data_home());
  setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
  setenv("XDG_DATA_HOME", data_home().c_str(), 1);
}

SettingsSandbox::~SettingsSandbox() {
  if (had_config_) setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  if (had_data_) setenv("XDG_DATA_HOME", old_data_.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open or a failed write both throw.
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace testsupport
