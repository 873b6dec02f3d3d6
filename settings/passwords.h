// Where the two mail passwords ("POP3 Password", "SMTP Password") live: in
// the desktop keyring when the program installed one and it answers, else
// in the settings store (a file readable by its owner only), as always.
// Every reader (both programs, the options dialog, the server checks, any
// command-line tool) goes through here, so they all find a password in the
// same place.
#pragma once

#include <string>

#include "settings/registry.h"
#include "settings/schema.h"

namespace settings {

enum class PasswordPlace { Keyring, SettingsStore };

// Where a password written now would go.
PasswordPlace WherePasswordsLive();
// The sentence the options dialog shows about it.
std::string PasswordPlaceText(PasswordPlace place);

// True for the two password values.
bool IsPassword(TText value);

// The password, on the key open in reg (the Options key): the store's copy
// when it holds one (not moved yet, or kept there because the keyring
// refused it), else the keyring's entry ("" when neither has one). Raises
// platform::Exception, naming the password, when the keyring fails.
std::string ReadPassword(TRegistry& reg, TText value);

// Keeps the password: in the keyring, and then removes any copy from the
// store (a password found there moves into the keyring at its first save);
// in the store when there is no keyring or the keyring refuses it, so
// nothing typed is lost. An empty password removes the keyring's entry.
// Answers where it went.
PasswordPlace WritePassword(TRegistry& reg, TText value, const std::string& password);

// True when the store still holds a copy of the password that belongs in
// the keyring (it has not been saved since a keyring appeared).
bool PasswordAwaitsMove(TRegistry& reg, TText value);

}  // namespace settings
