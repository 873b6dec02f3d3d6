/*
 * Changes a list's subscriber file. Adding appends one CR LF-ended line to the file in place.
 * Removing writes the kept lines to members.tmp and renames that over members.usr. Both read the
 * current lines through SubscriberLines and write through WriteAll, then flush and close, checking
 * each step; Fd closes any descriptor still open when an error is thrown.
 */
#include "watcher/subscriber_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/streams.h"
#include "platform/text.h"

namespace watcher {

namespace {

// errno goes both into the message text and into the exception as its code.
[[noreturn]] void FileError(const std::string& what, const std::string& path, int e) {
  throw platform::EInOutError(what + " \"" + path + "\": " + std::strerror(e), e);
}

// Joins a folder and a file name with exactly one separator.
std::string InFolder(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, and a folder ending in either slash gets no second one:
  // "lists/" and "a" give "lists/a".
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

// Owns one descriptor and closes it on scope exit; release hands it back, so the caller can close
// it and check the result.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

void WriteAll(int fd, const std::string& data, const std::string& path) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      // A write cut short by a signal is retried, and a partial write goes on from where it
      // stopped.
      if (errno == EINTR) continue;
      FileError("Cannot write file", path, errno);
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::vector<std::string> SubscriberLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(bytes.substr(start, i - start));
      // CR LF counts as one line end: "a\r\nb" gives "a" and "b", with no empty line between them.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // A last line without a line end is kept, and a trailing line end adds no empty line.
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

bool AppendSubscriber(const std::string& members_path, const std::string& address) {
  const std::string path = platform::NativePath(members_path);
  std::string bytes;
  if (platform::FileExists(path)) bytes = platform::ReadFileBytes(path);
  for (const std::string& line : SubscriberLines(bytes)) {
    if (platform::CompareTextLocale(line, address) == 0) return false;
  }

  // With O_APPEND every write lands at the current end, even if the file grew after it was read.
  Fd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) FileError("Cannot open file", path, errno);
  // Decide on the separator from the file as it is now, not as read above:
  // another program may have rewritten it in between.
  std::string data;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) FileError("Cannot read file", path, errno);
  if (st.st_size > 0) {
    char last = 0;
    if (::pread(fd.get(), &last, 1, st.st_size - 1) != 1) FileError("Cannot read file", path, errno);
    if (last != '\n' && last != '\r') data = "\r\n";
  }
  data += address + "\r\n";
  WriteAll(fd.get(), data, path);
  // True is returned only once the data is on the disk and close has succeeded.
  if (::fsync(fd.get()) != 0) FileError("Cannot flush file", path, errno);
  if (::close(fd.release()) != 0) FileError("Cannot close file", path, errno);
  return true;
}

int RemoveSubscriber(const std::string& list_folder, const std::string& address) {
  const std::string members = platform::NativePath(InFolder(list_folder, "members.usr"));
  const std::string temp = platform::NativePath(InFolder(list_folder, "members.tmp"));

  // The temp file is created before members.usr is read, and a leftover members.tmp is truncated.
  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.get() < 0) FileError("Cannot create file", temp, errno);

  std::string bytes;
  try {
    bytes = platform::ReadFileBytes(members);
  } catch (const platform::EInOutError&) {
    // Nobody subscribed yet (or the file is unreadable): nothing to take out,
    // and nothing is put in its place.
    ::close(out.release());
    ::unlink(temp.c_str());
    return 0;
  }

  // The new file keeps the old one's permissions: a list kept private must
  // not become readable to others by a removal.
  struct stat old_stat;
  if (::stat(members.c_str(), &old_stat) == 0) ::fchmod(out.get(), old_stat.st_mode & 07777);

  std::string kept;
  kept.reserve(bytes.size());
  int removed = 0;
  for (const std::string& line : SubscriberLines(bytes)) {
    // Bytes are compared exactly here, unlike the case-blind check in AppendSubscriber.
    if (line == address) {
      ++removed;
      continue;
    }
    kept += line;
    // Every kept line is written back with CR LF, whatever line end it had before.
    kept += "\r\n";
  }
  WriteAll(out.get(), kept, temp);
  if (::fsync(out.get()) != 0) FileError("Cannot flush file", temp, errno);
  if (::close(out.release()) != 0) FileError("Cannot close file", temp, errno);

  platform::ProcessMessages();
  // If the rename fails, members.tmp is left in place beside the old file.
  if (::rename(temp.c_str(), members.c_str()) != 0) FileError("Cannot rename file", temp, errno);
  return removed;
}

}  // namespace watcher
