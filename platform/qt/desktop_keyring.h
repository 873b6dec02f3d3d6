// The desktop's keyring through QtKeychain: the Secret Service (GNOME
// Keyring and others) or KWallet, whichever the desktop runs. The windowed
// programs install it at start; a program without it keeps passwords in the
// settings store.
#pragma once

#include <memory>

#include "platform/secret_store.h"

namespace platform {

// A keyring whose entries are named "<name>" under the service "penwright".
// Needs a Qt application object; every call waits for the keyring's answer
// while the window's events go on.
std::shared_ptr<SecretStore> MakeDesktopKeyring();

// SetSecretStore(MakeDesktopKeyring()).
void InstallDesktopKeyring();

}  // namespace platform
