// Passwords against a real Secret Service: a private D-Bus session with
// gnome-keyring-daemon in it, started here for each run of the probe
// program (which reads and writes as both programs do), and no keyring at
// all. The keyring keeps its files in the test's own folder, so a second
// session finds what the first one stored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct Step {
  std::string command;   // arguments of the probe
  std::string expected;  // its one line of output
};

class KeyringTest : public ::testing::Test {
 protected:
  KeyringTest() {
    for (const char* d : {"home", "data", "config", "run"}) testsupport::WriteFile(dir / (std::string(d) + "/.keep"), "");
    ::chmod((dir / "run").c_str(), 0700);
  }

  // The probe runs with the test's own home, settings and keyring files.
  std::string Environment() const {
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME='" + (dir / "home") +
           "' XDG_DATA_HOME='" + (dir / "data") + "' XDG_CONFIG_HOME='" + (dir / "config") +
           "' XDG_RUNTIME_DIR='" + (dir / "run") + "' ";
  }

  // Runs the steps in one shell, inside a new private D-Bus session with an
  // unlocked keyring when with_keyring, else without any session bus.
  std::vector<std::string> Run(const std::vector<Step>& steps, bool with_keyring) {
    std::string script;
    for (const Step& s : steps) script += "'" PW_KEYRING_PROBE "' " + s.command + " 2>&1; ";
    std::string command;
    if (with_keyring) {
      // The keyring's password comes on standard input; a new home gets a
      // new login keyring, unlocked.
      command = Environment() + "dbus-run-session -- sh -c \"printf keyring-pass | gnome-keyring-daemon "
                                "--unlock --components=secrets >/dev/null 2>&1; " +
                escape(script) + "\"";
    } else {
      command = Environment() + "sh -c \"" + escape(script) + "\"";
    }
    std::vector<std::string> lines;
    // The session bus's own complaints (fd limits in a container) are no
    // output of the probe, whose errors come on its standard output.
    FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return lines;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(out.substr(start, end - start));
    if (start < out.size()) lines.push_back(out.substr(start));
    return lines;
  }

  void Expect(const std::vector<Step>& steps, bool with_keyring) {
    const std::vector<std::string> lines = Run(steps, with_keyring);
    std::vector<std::string> expected;
    for (const Step& s : steps) expected.push_back(s.expected);
    EXPECT_EQ(lines, expected);
  }

  static std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
      out += c;
    }
    return out;
  }

  testsupport::TempDir dir;
};

TEST_F(KeyringTest, WithASecretServiceThePasswordLivesInTheKeyringOnly) {
  Expect({{"place", "keyring"},
          {"write 'SMTP Password' s3cret", "keyring"},
          {"stored 'SMTP Password'", "<absent>"},
          {"read 'SMTP Password'", "s3cret"}},
         true);
  // A later session (another start of the desktop) finds it again.
  Expect({{"read 'SMTP Password'", "s3cret"}, {"stored 'SMTP Password'", "<absent>"}}, true);
}

TEST_F(KeyringTest, WithoutAnyKeyringTheSettingsStoreKeepsIt) {
  Expect({{"place", "settings store"},
          {"write 'POP3 Password' plain", "settings store"},
          {"stored 'POP3 Password'", "plain"},
          {"read 'POP3 Password'", "plain"}},
         false);
}

// A password saved while no keyring answered moves into the keyring at its
// next save once one does, and is removed from the store.
TEST_F(KeyringTest, APasswordFromTheStoreMovesIntoTheKeyringAtItsNextSave) {
  Expect({{"write 'POP3 Password' old-one", "settings store"}}, false);
  Expect({{"read 'POP3 Password'", "old-one"},
          {"write 'POP3 Password' old-one", "keyring"},
          {"stored 'POP3 Password'", "<absent>"},
          {"read 'POP3 Password'", "old-one"}},
         true);
  Expect({{"read 'POP3 Password'", "old-one"}}, true);
  // Without the keyring the reader learns where the password is, rather
  // than logging in with none.
  Expect({{"read 'POP3 Password'", "error: The POP3 Password is kept in the desktop keyring, which does not answer now."}},
         false);
}

}  // namespace
