// The settings store: a tree of keys holding named text and flag values, kept
// for the current user in one SQLite file that both programs share.
//
// Keys are paths with "\" separators ("\Software\Penwright\Options"); a
// leading or trailing "\" does not matter and every path is taken from the
// root. Key and value names compare without regard to case. Every write is
// its own transaction, so two programs writing at once lose nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace platform {
class TStringList;
}

namespace settings {

// Every failure of the store: a value of the wrong type, an absent flag, a
// key that cannot be opened, a database that is corrupt, locked or
// unreadable. The message names the value or the file.
class ERegistryException : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens the key at path, creating it and missing keys above it when
  // can_create. Returns false when the key is absent and not created.
  bool OpenKey(const std::string& path, bool can_create);
  void CloseKey();
  bool KeyExists(const std::string& path);
  const std::string& CurrentPath() const { return current_; }

  // Absent values read as the empty text. A value stored as a flag raises.
  std::string ReadString(const std::string& name);
  void WriteString(const std::string& name, const std::string& value);
  // Absent values and values stored as text raise ERegistryException.
  bool ReadBool(const std::string& name);
  void WriteBool(const std::string& name, bool value);
  bool ValueExists(const std::string& name);
  bool DeleteValue(const std::string& name);

  // Names of the current key's subkeys in case-insensitive alphabetical
  // order; the list is cleared first.
  void GetKeyNames(platform::TStringList& names);
  std::vector<std::string> KeyNames();
  // Names of the current key's values, in the same order.
  std::vector<std::string> ValueNames();
  // Deletes the key at path with everything below it; false when absent.
  bool DeleteKey(const std::string& path);

  // Where the store lives: $XDG_CONFIG_HOME/penwright/registry.db.
  static std::string DatabasePath();

 private:
  void RequireKey() const;
  std::string current_;
  bool open_ = false;
};

// Normalises a key path: "\" separated, no leading or trailing "\", runs of
// "\" folded.
std::string NormalizeKeyPath(const std::string& path);

}  // namespace settings
