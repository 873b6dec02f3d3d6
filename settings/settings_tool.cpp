// penwright-settings: reads and writes the shared settings from a shell.
//   penwright-settings get KEY NAME
//   penwright-settings set KEY NAME TEXT
//   penwright-settings set-flag KEY NAME 0|1
//   penwright-settings init KEY NAME TEXT   (writes only when the value is absent)
//   penwright-settings keys KEY
//   penwright-settings delete-key KEY
//   penwright-settings path
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/registry.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: penwright-settings get KEY NAME | set KEY NAME TEXT | set-flag KEY NAME 0|1 |\n"
               "       init KEY NAME TEXT | keys KEY | delete-key KEY | path\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  try {
    settings::TRegistry reg;
    if (cmd == "path" && argc == 2) {
      std::printf("%s\n", settings::TRegistry::DatabasePath().c_str());
    } else if (cmd == "get" && argc == 4) {
      if (!reg.OpenKey(argv[2], false) || !reg.ValueExists(argv[3])) return 1;
      try {
        std::printf("%s\n", reg.ReadString(argv[3]).c_str());
      } catch (const settings::ERegistryException&) {
        std::printf("%d\n", reg.ReadBool(argv[3]) ? 1 : 0);
      }
    } else if (cmd == "set" && argc == 5) {
      reg.OpenKey(argv[2], true);
      reg.WriteString(argv[3], argv[4]);
    } else if (cmd == "set-flag" && argc == 5) {
      reg.OpenKey(argv[2], true);
      reg.WriteBool(argv[3], std::strcmp(argv[4], "0") != 0);
    } else if (cmd == "init" && argc == 5) {
      reg.OpenKey(argv[2], true);
      if (!reg.ValueExists(argv[3])) reg.WriteString(argv[3], argv[4]);
    } else if (cmd == "keys" && argc == 3) {
      if (!reg.OpenKey(argv[2], false)) return 1;
      for (auto& n : reg.KeyNames()) std::printf("%s\n", n.c_str());
    } else if (cmd == "delete-key" && argc == 3) {
      return reg.DeleteKey(argv[2]) ? 0 : 1;
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "penwright-settings: %s\n", e.what());
    return 3;
  }
  return 0;
}
