// The desktop's keyring as the suite sees it: a place for secrets by name,
// which a program may install at start (the windowed programs install the
// desktop keyring, platform/qt/desktop_keyring.h). Without one installed,
// or when the installed one does not answer, passwords stay in the settings
// store (settings/passwords.h decides).
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Whether a keyring answers at all. Asked before every use; an answer may
  // be remembered by the store.
  virtual bool Available() = 0;
  // The secret kept under name, or nothing when there is none. Raises
  // platform::Exception when the keyring fails (locked and not opened, gone).
  virtual std::optional<std::string> Read(const std::string& name) = 0;
  // Keeps secret under name, replacing what was there; raises on failure.
  virtual void Write(const std::string& name, const std::string& secret) = 0;
  // Removes the secret under name (none is no failure); raises on failure.
  virtual void Erase(const std::string& name) = 0;
};

// The process's keyring (none by default). Tests install their own.
void SetSecretStore(std::shared_ptr<SecretStore> store);
std::shared_ptr<SecretStore> CurrentSecretStore();

}  // namespace platform
