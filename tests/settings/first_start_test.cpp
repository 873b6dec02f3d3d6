#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "settings/first_start.h"
#include "settings/registry.h"
#include "support/test_support.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

std::string StoredPath() {
  TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Options", true);
  return reg.ReadString("Path");
}

// A packaged install: the help texts are shipped in share/penwright and the
// user's data folder is made on the first start, without overwriting
// anything the user has.
TEST(FirstStart, MakesTheDataFolderReadyAndKeepsWhatIsThere) {
  struct Case {
    const char* what;
    std::string path;           // "Path" before ("" : absent)
    bool user_help;             // the data folder has its own copy of ml.dat
    bool shipped_is_data;       // the per-user install: shipped is the data folder
    bool path_set;
    int copied;
    const char* ml_dat;         // ml.dat in the data folder afterwards
  };
  const Case cases[] = {
      {"first start of a packaged install", "", false, false, true, 2, "shipped"},
      {"Path set by an earlier install", "elsewhere", false, false, false, 2, "shipped"},
      {"the user's own help text stays", "elsewhere", true, false, false, 1, "user's"},
      {"per-user install: nothing copied", "shipped", false, true, false, 0, "shipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::SettingsSandbox sandbox;
    const std::string shipped = sandbox.dir() / "usr/share/penwright";
    const std::string bin = sandbox.dir() / "usr/bin";
    testsupport::WriteFile(shipped + "/doc/ml.dat", "shipped");
    testsupport::WriteFile(shipped + "/penwright.html", "<html></html>");
    for (const char* program : {"penwright", "sifter"}) {
      testsupport::WriteFile(bin + "/" + program, "#!/bin/sh\n");
      ::chmod((bin + "/" + program).c_str(), 0755);
    }
    std::string data;
    if (!c.path.empty()) {
      data = c.path == "shipped" ? shipped : std::string(sandbox.dir() / "elsewhere");
      TRegistry reg;
      reg.OpenKey("\\Software\\Penwright\\Options", true);
      reg.WriteString("Path", data);
    } else {
      data = sandbox.data_home() + "/penwright";
    }
    if (c.user_help) testsupport::WriteFile(data + "/doc/ml.dat", "user's");

    const TFirstStart done = PrepareDataFolder(shipped, bin);
    EXPECT_EQ(done.data_folder, data);
    EXPECT_EQ(StoredPath(), data);
    EXPECT_EQ(done.path_set, c.path_set);
    EXPECT_EQ(done.files_copied, c.copied);
    EXPECT_EQ(testsupport::ReadFile(data + "/doc/ml.dat"), c.ml_dat);
    EXPECT_TRUE(fs::exists(data + "/penwright.html"));
    EXPECT_EQ(fs::read_symlink(data + "/penwright"), fs::path(bin) / "penwright");
    EXPECT_EQ(fs::read_symlink(data + "/sifter"), fs::path(bin) / "sifter");
    EXPECT_FALSE(fs::exists(data + "/data")) << "no second copy in a subfolder";

    // A second start changes nothing.
    const TFirstStart again = PrepareDataFolder(shipped, bin);
    EXPECT_FALSE(again.path_set);
    EXPECT_EQ(again.files_copied, 0);
  }
}

}  // namespace
}  // namespace settings
