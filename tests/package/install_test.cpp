// The per-user install step (scripts/install) from this build folder into a
// home of the test's own: the data folder gets the help texts once, and the
// menu entries and the watcher's user unit start the programs by their full
// paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "settings/registry.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

int RunInstall(const std::string& home, const std::string& config) {
  const std::string command = "env -u XDG_DATA_HOME -u PREFIX HOME='" + home + "' XDG_CONFIG_HOME='" + config +
                              "' BUILD_DIR='" PW_BINARY_DIR "' '" PW_SOURCE_DIR "/scripts/install' >/dev/null 2>&1";
  return std::system(command.c_str());
}

std::string StoredPath(const std::string& config) {
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Options", true);
  return reg.ReadString("Path");
}

TEST(Install, TheDataFolderGetsTheHelpTextsOnce) {
  struct Case {
    const char* what;
    bool own_path;  // "Path" set beforehand to a folder outside the prefix
  };
  for (const Case c : {Case{"default data folder", false}, Case{"a data folder of the user's", true}}) {
    SCOPED_TRACE(c.what);
    testsupport::SettingsSandbox sandbox;  // restores XDG_CONFIG_HOME afterwards
    const std::string home = sandbox.dir() / "home";
    const std::string config = sandbox.dir() / "config";
    std::string data = home + "/.local/share/penwright";
    if (c.own_path) {
      data = sandbox.dir() / "my lists";
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      settings::TRegistry reg;
      reg.OpenKey("\\Software\\Penwright\\Options", true);
      reg.WriteString("Path", data);
    }
    // What an earlier install left: the shipped files again in data/.
    const std::string stale = (c.own_path ? data : home + "/.local/share/penwright") + "/data";
    fs::create_directories(stale);
    fs::copy(PW_SOURCE_DIR "/data", stale, fs::copy_options::recursive);
    ASSERT_EQ(RunInstall(home, config), 0);
    EXPECT_FALSE(fs::exists(stale)) << "the stale copy stays";
    EXPECT_EQ(StoredPath(config), data);
    EXPECT_TRUE(fs::exists(data + "/penwright.html"));
    EXPECT_TRUE(fs::exists(data + "/doc/ml.dat"));
    EXPECT_FALSE(fs::exists(data + "/data")) << "a second copy in a subfolder";
    // A data/ folder with anything of the user's in it is never removed.
    testsupport::WriteFile(data + "/data/notes.txt", "mine");
    ASSERT_EQ(RunInstall(home, config), 0);
    EXPECT_EQ(testsupport::ReadFile(data + "/data/notes.txt"), "mine");
    EXPECT_TRUE(fs::exists(data + "/penwright"));
    EXPECT_TRUE(fs::exists(home + "/.local/bin/sifter"));
    EXPECT_TRUE(fs::exists(home + "/.local/bin/penwright-send"));
    const std::string entry = testsupport::ReadFile(home + "/.local/share/applications/penwright.desktop");
    EXPECT_NE(entry.find("\nExec=" + home + "/.local/bin/penwright %f\n"), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(home + "/.local/share/icons/hicolor/48x48/apps/penwright.png"));
    // The watcher's user unit is in place with the full path, and left
    // for the user to enable.
    const std::string unit = testsupport::ReadFile(home + "/.local/share/systemd/user/sifter.service");
    EXPECT_NE(unit.find("\nExecStart=" + home + "/.local/bin/sifter --headless\n"), std::string::npos) << unit;
    EXPECT_FALSE(fs::exists(config + "/systemd/user/default.target.wants/sifter.service"));
    EXPECT_FALSE(fs::exists(home + "/.config/systemd/user/default.target.wants/sifter.service"));
  }
}

}  // namespace
