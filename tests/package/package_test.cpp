// The Debian package as apt would get it: CPack makes it from this build
// folder, dpkg-deb reads its control data, dpkg -x unpacks it into a clean
// folder tree, and lintian judges it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/version.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Result of one shell command: text gathers standard output and error together, and status stays
// -1 when popen could not start the shell; otherwise it holds what pclose returns, the wait
// status, which is 0 on success.
struct Output {
  std::string text;
  int status = -1;
};

// Runs the command through the shell with standard error folded into standard output, reads it in
// 4096-byte pieces until end of file, then closes the pipe to get the status; a failed start
// returns the empty text with status -1.
Output Shell(const std::string& command) {
  Output out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.text.append(buf, n);
  out.status = ::pclose(p);
  return out;
}

class PackageTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the package is made a single time and every
  // test reads the same file.
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir;
    // Only the package: the build folder is built already.
    const Output made = Shell("cd '" + dir_->path() + "' && cpack -G DEB -B '" + (*dir_ / "out") + "' --config '" +
                              PW_BINARY_DIR + "/CPackConfig.cmake'");
    // The cpack output is kept only to be shown when the package is missing; its status is not
    // checked here, because the existence of the file is what SetUp tests.
    made_ = new Output(made);
    // Expected file name: package, version and architecture joined by underscores, so a version of
    // 1.2.0 gives out/penwright_1.2.0_amd64.deb.
    deb_ = *dir_ / (std::string("out/penwright_") + platform::kVersion + "_amd64.deb");
  }
  // Runs after the last test of the suite; the temporary folder, with the package and the unpacked
  // tree, is deleted here.
  static void TearDownTestSuite() {
    delete dir_;
    delete made_;
  }
  // Stops each test at once with cpack's own words when no package was made, instead of failing
  // later on a missing file.
  void SetUp() override { ASSERT_TRUE(fs::exists(deb_)) << made_->text; }

  static testsupport::TempDir* dir_;
  static Output* made_;
  static std::string deb_;
};

// Static members start empty and are filled only by SetUpTestSuite.
testsupport::TempDir* PackageTest::dir_ = nullptr;
Output* PackageTest::made_ = nullptr;
std::string PackageTest::deb_;

TEST_F(PackageTest, ControlDataNamesThePackageAndWhatItNeeds) {
  const Output info = Shell("dpkg-deb --info '" + deb_ + "'");
  ASSERT_EQ(info.status, 0) << info.text;
  const std::string field_lines[] = {
      " Package: penwright\n",
      std::string(" Version: ") + platform::kVersion + "\n",
      " Architecture: amd64\n",
      " Section: mail\n",
  };
  // dpkg-deb indents control fields by one space; each line is matched with that space and its
  // newline, so "Package: penwright" alone matches and a longer package name would not.
  for (const std::string& line : field_lines) EXPECT_NE(info.text.find(line), std::string::npos) << line << info.text;
  // The libraries come from dpkg-shlibdeps: Qt, the keychain, SQLite,
  // OpenSSL; xdg-open is named by hand.
  const auto depends_at = info.text.find(" Depends: ");
  ASSERT_NE(depends_at, std::string::npos) << info.text;
  // Only the rest of the Depends line is kept, so a library named in another field does not count;
  // when no newline follows, find returns npos and substr takes the rest of the text.
  const std::string depends = info.text.substr(depends_at, info.text.find('\n', depends_at) - depends_at);
  for (const char* needed : {"libqt6widgets6", "libqt6keychain1", "libqt6dbus6", "libsqlite3-0", "libssl3",
                             "xdg-utils", "libc6"}) {
    // A substring match, so versioned entries such as "libc6 (>= 2.34)" also pass.
    EXPECT_NE(depends.find(needed), std::string::npos) << needed << " missing in" << depends;
  }
}

TEST_F(PackageTest, UnpackedItHoldsEverythingADesktopNeeds) {
  const std::string root = *dir_ / "root";
  // dpkg -x creates the root folder itself.
  const Output unpacked = Shell("dpkg -x '" + deb_ + "' '" + root + "'");
  ASSERT_EQ(unpacked.status, 0) << unpacked.text;
  const char* files[] = {
      "usr/bin/penwright",
      "usr/bin/sifter",
      "usr/bin/penwright-send",
      "usr/bin/penwright-settings",
      "usr/share/applications/penwright.desktop",
      "usr/share/applications/sifter.desktop",
      "usr/share/icons/hicolor/scalable/apps/penwright.svg",
      "usr/share/icons/hicolor/48x48/apps/sifter.png",
      "usr/share/icons/hicolor/256x256/apps/penwright.png",
      "usr/share/metainfo/org.penwright.Penwright.metainfo.xml",
      "usr/share/metainfo/org.penwright.Sifter.metainfo.xml",
      "usr/share/man/man1/penwright.1.gz",
      "usr/share/man/man1/sifter.1.gz",
      "usr/share/man/man1/penwright-send.1.gz",
      "usr/share/man/man1/penwright-settings.1.gz",
      "usr/share/penwright/penwright.html",
      "usr/share/penwright/doc/ml.dat",
      "usr/share/doc/penwright/copyright",
      "usr/share/doc/penwright/changelog.gz",
      "usr/lib/systemd/user/sifter.service",
  };
  // Each path is checked on its own, so a failure names the file that is missing.
  for (const char* f : files) EXPECT_TRUE(fs::exists(fs::path(root) / f)) << f;
  EXPECT_FALSE(fs::exists(fs::path(root) / "usr/share/penwright/data")) << "the help texts are shipped once";
  // Menu entries start the programs from PATH, where the package puts them.
  const std::string entry = testsupport::ReadFile(root + "/usr/share/applications/penwright.desktop");
  // Newlines on both sides make the Exec line match only as a whole line, with a bare program name
  // found through PATH.
  EXPECT_NE(entry.find("\nExec=penwright %f\n"), std::string::npos) << entry;
  // So does the watcher's user unit, through systemd's own search path.
  const std::string unit = testsupport::ReadFile(root + "/usr/lib/systemd/user/sifter.service");
  EXPECT_NE(unit.find("\nExecStart=sifter --headless\n"), std::string::npos) << unit;
  // The unpacked program runs: its libraries are the system's.
  const Output version = Shell("'" + root + "/usr/bin/penwright' --version");
  // An exact match, newline included; it can only pass when the unpacked program finds all its
  // shared libraries on the system.
  EXPECT_EQ(version.text, std::string("penwright ") + platform::kVersion + "\n");
  // The metadata is what AppStream accepts.
  const Output valid = Shell("appstreamcli validate --no-net '" + root +
                             "/usr/share/metainfo/org.penwright.Penwright.metainfo.xml' '" + root +
                             "/usr/share/metainfo/org.penwright.Sifter.metainfo.xml'");
  EXPECT_EQ(valid.status, 0) << valid.text;
}

TEST_F(PackageTest, LintianFindsNoErrors) {
  // Lintian's status is not used: its warnings and notes are allowed, and only lines it marks as
  // errors count.
  const Output judged = Shell("lintian --no-tag-display-limit '" + deb_ + "'");
  std::istringstream lines(judged.text);
  std::vector<std::string> errors;
  for (std::string line; std::getline(lines, line);) {
    // rfind from position 0 is a starts-with test: only lines beginning with "E: " are errors.
    if (line.rfind("E: ", 0) == 0) errors.push_back(line);
  }
  EXPECT_TRUE(errors.empty()) << judged.text;
  // Without this, a system with no lintian would give only the shell's "command not found", no "E:
  // " lines, and a passing test.
  EXPECT_EQ(judged.text.find("command not found"), std::string::npos) << judged.text;
}

}  // namespace
