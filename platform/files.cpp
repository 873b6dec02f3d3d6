/*
 * POSIX versions of the file helpers. Every public function first passes its path through
 * NativePath, which turns backslashes into slashes and repairs the case of components by scanning
 * folders, so callers may pass settings-style paths. Reads collect the whole file in 64 KiB
 * chunks. Writes go to a mkstemp temporary in the target's folder, which is flushed to disk and
 * renamed over the target. Failures raise EInOutError carrying errno, or return false.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace platform {

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  // lstat, so a dangling symbolic link still counts as present and is not swapped for a
  // case-insensitive match.
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of folder dir whose name equals name without regard to case, or
// the empty string.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return {};
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(d)) {
    if (SameTextAscii(e->d_name, name)) hits.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (hits.empty()) return {};
  // Sorting makes the pick fixed when entries differ only in case: "Data" wins over "data" because
  // uppercase ASCII sorts first.
  std::sort(hits.begin(), hits.end());
  return hits.front();
}

}  // namespace

std::string NativePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  // A path that exists as spelt returns without any folder scan.
  if (p.empty() || Exists(p)) return p;
  const bool absolute = p[0] == '/';
  std::string out = absolute ? "/" : "";
  bool walking = true;  // false once a component matched nothing: the rest stays as spelt
  size_t i = absolute ? 1 : 0;
  // Example: "C:\Data\x" becomes "C:/Data/x"; if that is missing, "C:" is looked up in ".", then
  // "Data" in "C:", and so on. Each hit replaces the spelt component, and the first miss stops
  // lookups for the rest.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    std::string dir = out.empty() ? "." : out;
    // The separator goes in before the component, and only when out does not already end in one,
    // so the root "/" is not doubled.
    if (!out.empty() && out.back() != '/') out += '/';
    // Only a component missing as spelt causes a folder scan; ".", ".." and the empty components
    // of "//" are copied as they are.
    if (walking && !comp.empty() && comp != "." && comp != ".." && !Exists(out + comp)) {
      std::string hit = FindNoCase(dir, comp);
      if (hit.empty()) walking = false; else comp = hit;
    }
    out += comp;
    if (j == p.size()) break;
    i = j + 1;
    if (i == p.size()) { out += '/'; break; }  // keep a trailing slash
  }
  return out;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path) {
  std::string p = NativePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return ::mkdir(p.c_str(), 0777) == 0;
}

bool ForceDirectories(const std::string& path) {
  std::string p = NativePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return false;
  // mkdir is tried at each slash and at the end, left to right: "/a/b" tries "/a" then "/a/b". An
  // existing level (EEXIST) is passed over.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  // EEXIST also comes when a regular file holds the name, so this confirms that a folder is really
  // there.
  return DirectoryExists(p);
}

bool DeleteFile(const std::string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

std::string ReadFileBytes(const std::string& path) {
  std::string p = NativePath(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    throw EInOutError("Cannot open file \"" + p + "\": " + std::strerror(e), e);
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A read cut short by a signal is retried, not reported.
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw EInOutError("Cannot read file \"" + p + "\": " + std::strerror(e), e);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

void WriteFileAtomic(const std::string& path, const std::string& data) {
  std::string target = NativePath(path);
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // A dot-prefixed unique name: never the name of a file the suite reads.
  std::string tmpl = dir + "/." + name + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  auto fail = [&](const std::string& what, int e) {
    throw EInOutError(what + " \"" + target + "\": " + std::strerror(e), e);
  };
  if (fd < 0) fail("Cannot write file", errno);
  std::string tmp(buf.data());
  // Keep the permissions of the file being replaced (new files: 0666 - umask).
  struct stat st;
  // mkstemp creates the file as 0600; the permission bits of the file being replaced are copied
  // onto it, including the set-id and sticky bits through 07777.
  if (::stat(target.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      fail("Cannot write file", e);
    }
    done += static_cast<size_t>(n);
  }
  // Flushing before the rename puts the data on disk before the name points to them; otherwise a
  // crash could leave the name on an empty file.
  if (::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    fail("Cannot write file", e);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    fail("Cannot replace file", e);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::string MakeTempFile(const std::string& prefix) {
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string dir = (t && *t) ? t : "/tmp";
  std::string tmpl = dir + "/" + prefix + "XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) {
    int e = errno;
    throw EInOutError("Cannot create a temporary file in \"" + dir + "\": " + std::strerror(e), e);
  }
  ::close(fd);
  // The file is closed but kept; the caller removes it.
  return buf.data();
}

namespace {
std::string HomeBased(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v && *v) return v;
  const char* home = std::getenv("HOME");
  // Without HOME the fallback hangs under /tmp, e.g. "/tmp/.config".
  return std::string(home && *home ? home : "/tmp") + fallback;
}
}  // namespace

std::string ConfigHome() { return HomeBased("XDG_CONFIG_HOME", "/.config"); }
std::string DataHome() { return HomeBased("XDG_DATA_HOME", "/.local/share"); }

}  // namespace platform
