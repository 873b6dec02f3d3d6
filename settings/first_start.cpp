/*
 * Gets the user's data folder ready at start. When the "Path" option is empty or absent, it is set
 * to a folder under the platform's data home. The folder is then created, and the shipped help
 * texts and help document are copied only where the data folder lacks them. Links to the two
 * programs are added only where no entry exists. File-system errors go into an error_code and are
 * passed over, and the outcome is gathered in TFirstStart.
 */
#include "settings/first_start.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/shell.h"
#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"

namespace settings {

namespace fs = std::filesystem;

namespace {

bool CopyIfMissing(const fs::path& from, const std::string& to) {
  std::error_code ec;
  const fs::path target = platform::NativePath(to);
  // The target is checked first, so an existing file is left alone even when the source is not a
  // regular file; true means a new copy was made.
  if (fs::exists(target, ec) || !fs::is_regular_file(from, ec)) return false;
  fs::create_directories(target.parent_path(), ec);
  return fs::copy_file(from, target, ec) && !ec;
}

}  // namespace

std::string ShippedDataFolder() { return platform::ProgramFolder() + "/../share/penwright"; }

TFirstStart PrepareDataFolder(const std::string& shipped, const std::string& program_folder) {
  TFirstStart out;
  TRegistry reg;
  // The key is created if absent, so the Read and Write below always act on the Options key, even
  // in a new store.
  reg.OpenKey(kOptionsKey, true);
  out.data_folder = Read(reg, options::kPath);
  if (out.data_folder.empty()) {
    out.data_folder = platform::DataHome() + "/penwright";
    Write(reg, options::kPath, out.data_folder);
    out.path_set = true;
  }
  std::error_code ec;
  const fs::path data = platform::NativePath(out.data_folder);
  fs::create_directories(data, ec);

  const fs::path from(shipped);
  // The equivalence test keeps a per-user install, whose shipped folder is the data folder itself,
  // from copying onto itself.
  if (fs::is_directory(from, ec) && !fs::equivalent(from, data, ec)) {
    // When the "doc" folder is missing, ec is set and the loop runs no times.
    for (const auto& entry : fs::directory_iterator(from / "doc", ec)) {
      if (CopyIfMissing(entry.path(), datafolder::HelpText(out.data_folder, entry.path().filename().string())))
        ++out.files_copied;
    }
    if (CopyIfMissing(from / "penwright.html", datafolder::HelpDocument(out.data_folder))) ++out.files_copied;
  }

  // The watcher starts penwright through the link in the data folder.
  const std::pair<std::string, std::string> links[] = {{"penwright", datafolder::PenwrightLink(out.data_folder)},
                                                       {"sifter", datafolder::SifterLink(out.data_folder)}};
  for (const auto& [program, link] : links) {
    const fs::path target = fs::path(program_folder) / program;
    const fs::path at = platform::NativePath(link);
    // symlink_status does not follow links, so an existing link, even a dangling one, counts as
    // present and is kept.
    if (fs::exists(target, ec) && !fs::exists(fs::symlink_status(at, ec))) fs::create_symlink(target, at, ec);
  }
  return out;
}

}  // namespace settings
