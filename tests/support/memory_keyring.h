// A keyring in memory for tests: it can be absent, refuse every change, or
// fail to read, and it counts what it was asked.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/exceptions.h"
#include "platform/secret_store.h"

namespace testsupport {

class MemoryKeyring : public platform::SecretStore {
 public:
  bool available = true;
  bool refuse_writes = false;
  bool fail_reads = false;
  std::map<std::string, std::string> entries;
  int writes = 0;

  bool Available() override { return available; }
  std::optional<std::string> Read(const std::string& name) override {
    if (fail_reads) throw platform::Exception("the keyring is locked");
    const auto it = entries.find(name);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& secret) override {
    if (refuse_writes) throw platform::Exception("the keyring refused it");
    ++writes;
    entries[name] = secret;
  }
  void Erase(const std::string& name) override {
    if (refuse_writes) throw platform::Exception("the keyring refused it");
    entries.erase(name);
  }
};

}  // namespace testsupport
