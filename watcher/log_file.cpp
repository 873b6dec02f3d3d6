/*
 * Keeps sifter.log on disk: each Append moves the file aside when the new line would pass the size
 * limit, then writes the line and raises EInOutError on failure.
 */
#include "watcher/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/files.h"

namespace watcher {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw platform::EInOutError(what + " \"" + path + "\": " + std::strerror(error), error);
}

}  // namespace

void TLogFile::SetPaths(std::string path, std::string old_path) {
  path_ = std::move(path);
  old_path_ = std::move(old_path);
}

void TLogFile::Append(const std::string& line) {
  if (path_.empty()) return;
  const std::string path = platform::NativePath(path_);
  const std::string data = line + "\r\n";

  int move_error = 0;
  std::string old_path;
  struct stat st;
  // An empty file is never moved, so a line longer than the limit still gets written. Example:
  // limit 100, file 95 bytes, a 6-byte line plus CR LF makes 103, so the file moves first.
  if (::stat(path.c_str(), &st) == 0 && st.st_size > 0 &&
      st.st_size + static_cast<int64_t>(data.size()) > max_size_) {
    old_path = platform::NativePath(old_path_);
    // errno is saved at once, since the open and writes below would overwrite it.
    if (::rename(path.c_str(), old_path.c_str()) != 0) move_error = errno;
  }

  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Fail("Cannot write file", path, errno);
  off_t before = 0;
  if (::fstat(fd, &st) == 0) before = st.st_size;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so it is reported as a full disk.
      const int error = n < 0 ? errno : ENOSPC;
      if (done > 0 && ::ftruncate(fd, before) != 0) {
        // Nothing more to do: the report below names the file.
      }
      ::close(fd);
      Fail("Cannot write file", path, error);
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (move_error != 0) Fail("Cannot move the full log to", old_path, move_error);
}

}  // namespace watcher
