#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/exceptions.h"
#include "platform/secret_store.h"
#include "settings/passwords.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/server_access.h"
#include "settings/shown_values.h"
#include "support/memory_keyring.h"
#include "support/test_support.h"

namespace settings {
namespace {

using testsupport::MemoryKeyring;

class PasswordsTest : public ::testing::Test {
 protected:
  PasswordsTest() { reg.OpenKey(kOptionsKey, true); }
  ~PasswordsTest() override { platform::SetSecretStore(nullptr); }
  std::shared_ptr<MemoryKeyring> InstallKeyring() {
    auto k = std::make_shared<MemoryKeyring>();
    platform::SetSecretStore(k);
    return k;
  }
  std::string Stored(TText value) { return reg.ValueExists(value.name) ? Read(reg, value) : "<absent>"; }

  testsupport::SettingsSandbox sandbox;
  TRegistry reg;
};

// Where a password is written, and what every reader then finds.
TEST_F(PasswordsTest, APasswordGoesWhereTheKeyringAllowsAndIsReadBackFromThere) {
  struct Case {
    const char* what;
    bool keyring, available, refuse;
    const char* in_store;    // the store's value afterwards
    const char* in_keyring;  // the keyring's entry afterwards
    PasswordPlace place;
  };
  const Case cases[] = {
      {"no keyring installed", false, false, false, "s3cret", "<none>", PasswordPlace::SettingsStore},
      {"a keyring that does not answer", true, false, false, "s3cret", "<none>", PasswordPlace::SettingsStore},
      {"a keyring", true, true, false, "<absent>", "s3cret", PasswordPlace::Keyring},
      {"a keyring that refuses it", true, true, true, "s3cret", "<none>", PasswordPlace::SettingsStore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reg.DeleteValue(options::kSmtpPassword.name);
    platform::SetSecretStore(nullptr);
    std::shared_ptr<MemoryKeyring> keyring;
    if (c.keyring) {
      keyring = InstallKeyring();
      keyring->available = c.available;
      keyring->refuse_writes = c.refuse;
    }
    EXPECT_EQ(WritePassword(reg, options::kSmtpPassword, "s3cret"), c.place);
    EXPECT_EQ(Stored(options::kSmtpPassword), c.in_store);
    const std::string entry =
        keyring && keyring->entries.count("SMTP Password") ? keyring->entries["SMTP Password"] : "<none>";
    EXPECT_EQ(entry, c.in_keyring);
    EXPECT_EQ(ReadPassword(reg, options::kSmtpPassword), "s3cret");
    EXPECT_EQ(ReadSmtpAccess(reg).password, "s3cret");
  }
}

// A password kept in the store before a keyring appeared still logs in, and
// moves into the keyring at the dialog's next Save, even unchanged.
TEST_F(PasswordsTest, AStoredPasswordMovesIntoTheKeyringAtTheFirstSave) {
  Write(reg, options::kPop3Password, "old-pop");
  Write(reg, options::kSmtpPassword, "old-smtp");
  auto keyring = InstallKeyring();
  EXPECT_EQ(ReadPop3Access(reg).password, "old-pop");
  EXPECT_TRUE(PasswordAwaitsMove(reg, options::kPop3Password));

  TEditedOptions shown;
  shown.pop3_password = "old-pop";
  shown.smtp_password = "old-smtp";
  TShownValues remembered;
  RememberOptions(remembered, shown);
  SaveOptions(reg, shown, remembered);

  EXPECT_EQ(keyring->entries["POP3 Password"], "old-pop");
  EXPECT_EQ(keyring->entries["SMTP Password"], "old-smtp");
  EXPECT_FALSE(reg.ValueExists("POP3 Password"));
  EXPECT_FALSE(reg.ValueExists("SMTP Password"));
  EXPECT_EQ(ReadPop3Access(reg).password, "old-pop");

  // A further Save of unchanged passwords leaves the keyring alone; a
  // changed one is written there, never to the store.
  const int writes = keyring->writes;
  SaveOptions(reg, shown, remembered);
  EXPECT_EQ(keyring->writes, writes);
  shown.smtp_password = "new-smtp";
  SaveOptions(reg, shown, remembered);
  EXPECT_EQ(keyring->entries["SMTP Password"], "new-smtp");
  EXPECT_FALSE(reg.ValueExists("SMTP Password"));
}

// The keyring refused a new password: the store holds it, and that newer
// copy wins over the keyring's older entry.
TEST_F(PasswordsTest, ACopyInTheStoreIsNewerThanTheKeyringsEntry) {
  auto keyring = InstallKeyring();
  WritePassword(reg, options::kSmtpPassword, "first");
  keyring->refuse_writes = true;
  EXPECT_EQ(WritePassword(reg, options::kSmtpPassword, "second"), PasswordPlace::SettingsStore);
  EXPECT_EQ(ReadPassword(reg, options::kSmtpPassword), "second");
  keyring->refuse_writes = false;
  WritePassword(reg, options::kSmtpPassword, "second");
  EXPECT_FALSE(reg.ValueExists("SMTP Password"));
  EXPECT_EQ(ReadPassword(reg, options::kSmtpPassword), "second");
}

// A keyring that fails to give a password is named in the error, not taken
// for an empty password.
TEST_F(PasswordsTest, AKeyringThatFailsToReadIsReportedByName) {
  auto keyring = InstallKeyring();
  WritePassword(reg, options::kPop3Password, "secret");
  keyring->fail_reads = true;
  try {
    ReadPassword(reg, options::kPop3Password);
    FAIL() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("POP3 Password"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
  }
}

// An empty password with a keyring removes the entry: nothing logs in with
// the old one.
TEST_F(PasswordsTest, AnEmptyPasswordRemovesTheKeyringEntry) {
  auto keyring = InstallKeyring();
  WritePassword(reg, options::kSmtpPassword, "secret");
  WritePassword(reg, options::kSmtpPassword, "");
  EXPECT_EQ(keyring->entries.count("SMTP Password"), 0u);
  EXPECT_EQ(ReadPassword(reg, options::kSmtpPassword), "");
}

// Once a password went into the keyring, a reader without it says where the
// password is instead of logging in with none; before, nothing changes.
TEST_F(PasswordsTest, WithoutTheKeyringAMovedPasswordIsNamedNotTakenAsEmpty) {
  EXPECT_EQ(ReadPassword(reg, options::kSmtpPassword), "");  // never set, no keyring: as always
  InstallKeyring();
  WritePassword(reg, options::kSmtpPassword, "secret");
  platform::SetSecretStore(nullptr);
  EXPECT_THROW(ReadPassword(reg, options::kSmtpPassword), platform::Exception);
  Write(reg, options::kSmtpPassword, "typed again");  // kept in the store now: read from there
  EXPECT_EQ(ReadPassword(reg, options::kSmtpPassword), "typed again");
}

TEST(PasswordPlace, TheDialogSaysWhichIsInUse) {
  EXPECT_NE(PasswordPlaceText(PasswordPlace::Keyring).find("desktop keyring"), std::string::npos);
  EXPECT_NE(PasswordPlaceText(PasswordPlace::SettingsStore).find("settings file"), std::string::npos);
  EXPECT_TRUE(IsPassword(options::kPop3Password));
  EXPECT_TRUE(IsPassword(TText{"smtp password"}));
  EXPECT_FALSE(IsPassword(options::kSmtpUsername));
}

}  // namespace
}  // namespace settings
