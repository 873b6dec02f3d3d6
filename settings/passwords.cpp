#include "settings/passwords.h"

#include <strings.h>

#include "platform/exceptions.h"
#include "platform/secret_store.h"

namespace settings {

namespace {

std::shared_ptr<platform::SecretStore> Keyring() {
  auto store = platform::CurrentSecretStore();
  return store && store->Available() ? store : nullptr;
}

}  // namespace

PasswordPlace WherePasswordsLive() { return Keyring() ? PasswordPlace::Keyring : PasswordPlace::SettingsStore; }

std::string PasswordPlaceText(PasswordPlace place) {
  return place == PasswordPlace::Keyring
             ? "Passwords are kept in the desktop keyring."
             : "Passwords are kept in the settings file (readable by you only): no desktop keyring answered.";
}

bool IsPassword(TText value) {
  return ::strcasecmp(value.name, options::kPop3Password.name) == 0 ||
         ::strcasecmp(value.name, options::kSmtpPassword.name) == 0;
}

std::string ReadPassword(TRegistry& reg, TText value) {
  // A copy in the store is the newest: either it was never moved, or the
  // keyring refused the last save and the store took it.
  if (reg.ValueExists(value.name)) return Read(reg, value);
  const auto keyring = Keyring();
  if (!keyring) {
    if (ReadIfExists(reg, options::kPasswordsInKeyring).value_or(false))
      throw platform::Exception("The " + std::string(value.name) +
                                " is kept in the desktop keyring, which does not answer now.");
    return {};
  }
  try {
    return keyring->Read(value.name).value_or(std::string());
  } catch (const platform::Exception& e) {
    // The reader must learn why the password is missing rather than try an
    // empty one.
    throw platform::Exception("The desktop keyring did not give the " + std::string(value.name) + ": " +
                              e.Message());
  }
}

PasswordPlace WritePassword(TRegistry& reg, TText value, const std::string& password) {
  const auto keyring = Keyring();
  if (keyring) {
    try {
      if (password.empty()) keyring->Erase(value.name);
      else keyring->Write(value.name, password);
      // Only once the keyring holds it does the store's copy go.
      Write(reg, options::kPasswordsInKeyring, true);
      if (reg.ValueExists(value.name)) reg.DeleteValue(value.name);
      return PasswordPlace::Keyring;
    } catch (const platform::Exception&) {
      // The keyring refused it: the store keeps what was typed.
    }
  }
  Write(reg, value, password);
  return PasswordPlace::SettingsStore;
}

bool PasswordAwaitsMove(TRegistry& reg, TText value) { return Keyring() && reg.ValueExists(value.name); }

}  // namespace settings
