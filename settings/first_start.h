// The data folder made ready when a program starts, for installs that did
// not run the install step (the Debian package puts the programs in /usr and
// the help texts in /usr/share/penwright, and knows no user's home). It
// never overwrites anything: a set "Path", a help text or a link the user
// already has stays as it is.
#pragma once

#include <string>

namespace settings {

struct TFirstStart {
  std::string data_folder;  // "Path" as it is now
  bool path_set = false;    // it was absent (or empty) and was set now
  int files_copied = 0;     // help texts and help document copied
};

// Sets "Path" to $XDG_DATA_HOME/penwright when it is absent or empty;
// creates the folder; copies from shipped (the installed share/penwright)
// the field help texts and the help document the data folder lacks; links
// "penwright" and "sifter" in it to the programs in program_folder when it
// has no such entries. Failures to copy or link are passed over: the windows
// report a missing file when it is used. shipped may be the data folder
// itself (the per-user install), then nothing is copied.
TFirstStart PrepareDataFolder(const std::string& shipped, const std::string& program_folder);

// The installed share/penwright beside the running program's bin folder.
std::string ShippedDataFolder();

}  // namespace settings
