// A program that reads and writes passwords as penwright and sifter do
// (settings/passwords.h over the desktop keyring), one command per run, so a
// test can run it inside a private D-Bus session of its own.
//   keyring_probe place              where a password would go
//   keyring_probe write NAME VALUE   keep a password; prints where it went
//   keyring_probe read NAME          the password as every reader finds it
//   keyring_probe stored NAME        the settings store's copy, or <absent>
#include <QCoreApplication>
#include <iostream>
#include <string>

#include "platform/exceptions.h"
#include "platform/qt/desktop_keyring.h"
#include "settings/passwords.h"
#include "settings/registry.h"
#include "settings/schema.h"

namespace {

const char* PlaceName(settings::PasswordPlace place) {
  return place == settings::PasswordPlace::Keyring ? "keyring" : "settings store";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  platform::InstallDesktopKeyring();
  const std::string command = argc > 1 ? argv[1] : "";
  const settings::TText value{argc > 2 ? argv[2] : ""};
  try {
    settings::TRegistry reg;
    reg.OpenKey(settings::kOptionsKey, true);
    if (command == "place") {
      std::cout << PlaceName(settings::WherePasswordsLive()) << "\n";
    } else if (command == "write" && argc == 4) {
      std::cout << PlaceName(settings::WritePassword(reg, value, argv[3])) << "\n";
    } else if (command == "read" && argc == 3) {
      std::cout << settings::ReadPassword(reg, value) << "\n";
    } else if (command == "stored" && argc == 3) {
      std::cout << (reg.ValueExists(value.name) ? settings::Read(reg, value) : "<absent>") << "\n";
    } else {
      std::cerr << "usage: keyring_probe place | write NAME VALUE | read NAME | stored NAME\n";
      return 2;
    }
  } catch (const platform::Exception& e) {
    std::cout << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
