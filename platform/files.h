// File-system helpers. Paths of the data folder are built the way the
// settings describe them (data folder + "\Mailing Lists\" + ...); NativePath
// turns such a path into one for this system and matches each component
// without regard to case, as the users' data was made on a system that did.
#pragma once

#include <string>

namespace platform {

// Backslashes become slashes; then, when the path does not exist as spelt,
// each component that is missing is looked up case-insensitively in its
// folder (the first match in name order wins). Components that match nothing
// are kept as spelt, so the result also names files still to be created.
std::string NativePath(const std::string& path);

bool FileExists(const std::string& path);       // a regular file (path resolved as above)
bool DirectoryExists(const std::string& path);
// Creates one folder level; false when it failed (also when it exists).
bool CreateDir(const std::string& path);
// Creates the folder and missing folders above it; false on failure.
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);

// Whole-file read; raises EInOutError naming the file.
std::string ReadFileBytes(const std::string& path);

// Replaces the file with data so that a crash or a full disk at any moment
// leaves either the old or the new content: the data goes to a temporary file
// with a unique name in the same folder (never one another program uses),
// is flushed, and is renamed over the old file. Raises EInOutError naming the
// file; on failure the old file is untouched and the temporary one removed.
void WriteFileAtomic(const std::string& path, const std::string& data);

// A new empty temporary file in $TMPDIR (default /tmp), name prefix as given.
// Returns its path; raises EInOutError when none can be made.
std::string MakeTempFile(const std::string& prefix = "ms");

// $HOME-based folders of the desktop's conventions.
std::string ConfigHome();  // $XDG_CONFIG_HOME or ~/.config
std::string DataHome();    // $XDG_DATA_HOME or ~/.local/share

}  // namespace platform
