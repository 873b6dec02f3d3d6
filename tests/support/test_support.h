// Helpers shared by the tests: temporary folders and a private settings store.
#pragma once

#include <functional>
#include <string>

namespace testsupport {

// A fresh folder under $TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh folder for the life of
// the object, so each test sees a first start with an empty settings store.
class SettingsSandbox {
 public:
  SettingsSandbox();
  ~SettingsSandbox();
  const TempDir& dir() const { return dir_; }
  std::string config_home() const { return dir_ / "config"; }
  std::string data_home() const { return dir_ / "data"; }

 private:
  TempDir dir_;
  std::string old_config_, old_data_;
  bool had_config_ = false, had_data_ = false;
};

// Runs body in a forked child, as the other program would: its own
// connection to the settings store, its own file writes. The child touches
// no window. True when body returned; false when it raised or died.
bool InOtherProcess(const std::function<void()>& body);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

}  // namespace testsupport
