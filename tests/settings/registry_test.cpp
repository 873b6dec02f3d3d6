/*
 * Checks TRegistry, the settings store addressed by backslash key paths and kept in one file at
 * TRegistry::DatabasePath(). Key and value names match in any capitals and with or without leading
 * or trailing backslashes, typed reads throw ERegistryException naming the value, subkeys list in
 * case-blind alphabetical order and are deleted with everything below them, and concurrent
 * processes keep every write. Each test first makes a SettingsSandbox, so each TRegistry it opens
 * works on a fresh file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/string_list.h"
#include "settings/registry.h"
#include "support/test_support.h"

using settings::ERegistryException;
using settings::TRegistry;

TEST(Registry, FirstStartCreatesTheKeysAndFindsNoLists) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  // On a fresh sandbox the key does not exist yet, so opening it without create returns false.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Penwright\\Options", false));
  // The trailing backslash names the same key; passing true creates it.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Penwright\\Options\\", true));
  // An absent string reads as "" without throwing, unlike an absent flag in TypesAreChecked.
  EXPECT_EQ(reg.ReadString("Path"), "");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Penwright\\Mailing Lists", true));
  platform::TStringList names;
  // Filled beforehand so the count of 0 shows GetKeyNames replaces the list's contents instead of
  // appending to them.
  names.Add("stale");
  reg.GetKeyNames(names);
  EXPECT_EQ(names.Count(), 0);
  // Both keys now exist; the path form without leading backslash is the same key.
  EXPECT_TRUE(reg.OpenKey("Software\\Penwright\\Options", false));
  EXPECT_TRUE(reg.KeyExists("\\software\\PENWRIGHT\\mailing lists\\"));
}

TEST(Registry, NamesMatchWithoutRegardToCase) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Options", true);
  reg.WriteBool("Systray", true);
  reg.WriteString("POP3 Server", "mail.example.org:110");
  EXPECT_TRUE(reg.ValueExists("SysTray"));
  EXPECT_TRUE(reg.ReadBool("SYSTRAY"));
  EXPECT_EQ(reg.ReadString("pop3 server"), "mail.example.org:110");
  // A name that differs only in capitals overwrites the existing value.
  reg.WriteString("POP3 SERVER", "other");  // replaces, does not add
  reg.OpenKey("\\software\\penwright\\options", false);
  EXPECT_EQ(reg.ReadString("POP3 Server"), "other");
}

TEST(Registry, TypesAreChecked) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", true);
  // Writes are not checked against any expected type; only reads check the type.
  reg.WriteString("Interval", "ten");  // any text is stored as it is
  EXPECT_EQ(reg.ReadString("Interval"), "ten");
  reg.WriteBool("Delete", false);
  EXPECT_FALSE(reg.ReadBool("Delete"));
  struct Case {
    std::function<void()> read;
    const char* must_name;
  } cases[] = {
      {[&] { reg.ReadBool("Reply Subscribe"); }, "Reply Subscribe"},  // absent flag
      {[&] { reg.ReadBool("Interval"); }, "Interval"},                // text read as flag
      {[&] { reg.ReadString("Delete"); }, "Delete"},                  // flag read as text
  };
  // Each read must throw ERegistryException whose message names the value; a read that returns
  // instead is reported under that name.
  for (auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.must_name;
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find(c.must_name), std::string::npos) << e.what();
    }
  }
}

TEST(Registry, SubkeysEnumerateAlphabeticallyAndDeleteWithEverythingBelow) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  // Mixed case and out of order, each with a Saved subkey holding a value, so sorting and
  // recursive deletion are both exercised.
  for (const char* name : {"zeta", "Alpha", "beta"}) {
    reg.OpenKey(std::string("\\Software\\Penwright\\Mailing Lists\\") + name + "\\Saved", true);
    reg.WriteString("Issue 1", "issue1");
  }
  // "Alphabet" begins with "Alpha" but is a sibling, so deleting Alpha must leave it in place.
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\Alphabet", true);  // a prefix is no parent
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists", false);
  // Only direct children are listed, with the Saved subkeys left out, in order ignoring capitals:
  // Alpha, Alphabet, beta, zeta.
  EXPECT_EQ(reg.KeyNames(), (std::vector<std::string>{"Alpha", "Alphabet", "beta", "zeta"}));

  EXPECT_TRUE(reg.DeleteKey("\\Software\\Penwright\\Mailing Lists\\ALPHA"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Penwright\\Mailing Lists\\Alpha\\Saved"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Penwright\\Mailing Lists\\Alphabet"));
  // A second delete of the same key finds nothing and returns false.
  EXPECT_FALSE(reg.DeleteKey("\\Software\\Penwright\\Mailing Lists\\Alpha"));
  // Created again, the list has no values left over.
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\Alpha\\Saved", true);
  // Deletion removed the values too, so recreating the key does not bring back "Issue 1".
  EXPECT_FALSE(reg.ValueExists("Issue 1"));
}

TEST(Registry, DatabaseIsPrivateAndABadFileIsNeverReplaced) {
  testsupport::SettingsSandbox sandbox;
  {
    TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    reg.WriteString("POP3 Password", "secret");
  }
  struct stat st;
  ASSERT_EQ(stat(TRegistry::DatabasePath().c_str(), &st), 0);
  // Only the owner may read or write the file, which here holds a password.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A corrupt settings file in another place: the error names it, the bytes stay.
  testsupport::SettingsSandbox other;
  std::string garbage(8192, 'x');
  testsupport::WriteFile(TRegistry::DatabasePath(), garbage);
  TRegistry reg;
  try {
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_NE(std::string(e.what()).find(TRegistry::DatabasePath()), std::string::npos) << e.what();
  }
  // The failed open leaves the bad file exactly as it was, byte for byte.
  EXPECT_EQ(testsupport::ReadFile(TRegistry::DatabasePath()), garbage);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  testsupport::SettingsSandbox sandbox;
  {
    TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
  }
  const int kWrites = 2000;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    if (kids[k] == 0) {
      try {
        TRegistry reg;
        reg.OpenKey("\\Software\\Penwright\\Options", true);
        // Child 0 writes Top and child 1 writes Left, 2000 times each; the final value of each
        // must be its last write.
        for (int i = 1; i <= kWrites; ++i) reg.WriteString(k ? "Left" : "Top", std::to_string(i));
        // _exit ends the child without running the parent's test teardown or atexit handlers.
        _exit(0);
      } catch (...) {
        _exit(1);
      }
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    waitpid(kid, &status, 0);
    // A child that caught an error from the contended store exits 1 and fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Options", false);
  EXPECT_EQ(reg.ReadString("Top"), std::to_string(kWrites));
  EXPECT_EQ(reg.ReadString("Left"), std::to_string(kWrites));
}

TEST(Registry, ValueNamesListOnlyTheKeysOwnValues) {
  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News\\Saved", true);
  for (const char* name : {"spring issue", "Autumn issue", "summer issue"}) reg.WriteString(name, "");
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News\\Saved\\Deeper", true);
  reg.WriteString("not mine", "");
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News\\Saved", false);
  // Only the opened key's own values are listed, in case-blind order; "not mine" sits in the
  // Deeper subkey and is left out.
  EXPECT_EQ(reg.ValueNames(), (std::vector<std::string>{"Autumn issue", "spring issue", "summer issue"}));
}
