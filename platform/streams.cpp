/*
 * Implements the stream helpers and two streams. TStream's ReadBuffer, WriteBuffer and CopyFrom
 * are built on the virtual Read, Write, Seek and Size, and raise EInOutError on short transfers.
 * TMemoryStream keeps its bytes in a string with a position that may sit past the end. TFileStream
 * wraps a POSIX descriptor and turns system errors into EInOutError messages that name the file.
 */
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/files.h"

namespace platform {

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // Zero or negative counts do nothing; any short read, such as one at the end of the data,
  // raises.
  if (count > 0 && Read(buffer, count) != count) throw EInOutError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EInOutError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    // Count 0 rewinds the source and copies all of it, so the source's former position is ignored.
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t done = 0;
  // The buffer is capped at 64 KiB and is at least 1 byte. A count of 150000 copies 65536, then
  // 65536, then 18928.
  std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), 1 << 16)));
  while (done < count) {
    int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

// ---- memory stream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || pos_ >= Size()) return 0;
  // Reading at or past the end returns 0 rather than raising; ReadBuffer is what turns that into
  // an error.
  int64_t n = std::min(count, Size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end = pos_ + count;
  // Writing past the end fills the gap with zero bytes. For example, writing 3 bytes at position
  // 10 into 4 bytes leaves 13 bytes, with bytes 4 to 9 zero.
  if (end > Size()) {
    // Reserving at least double the capacity keeps a series of small writes from reallocating each
    // time.
    if (static_cast<size_t>(end) > data_.capacity())
      data_.reserve(std::max<size_t>(static_cast<size_t>(end), data_.capacity() * 2));
    data_.resize(static_cast<size_t>(end));
  }
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : Size();
  // Negative results clamp to 0. A position past the end is kept, and later writes fill the gap.
  pos_ = std::max<int64_t>(0, base + offset);
  return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  // Shrinking below the position pulls the position back to the new end.
  if (pos_ > Size()) pos_ = Size();
}

void TMemoryStream::Assign(std::string&& bytes) {
  data_ = std::move(bytes);
  pos_ = 0;
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  // The file is opened before Clear, so a file that cannot be opened leaves the content unchanged.
  TFileStream f(path, FileMode::OpenRead);
  Clear();
  SetSize(f.Size());
  // ReadBuffer raises if the file yields fewer bytes than its reported size.
  if (Size() > 0) f.ReadBuffer(data_.data(), Size());
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  // Create truncates any existing file. All bytes are written regardless of the position.
  TFileStream f(path, FileMode::Create);
  f.WriteBuffer(data_.data(), Size());
}

// ---- file stream

namespace {
[[noreturn]] void FileError(const std::string& what, const std::string& path) {
  // errno is saved first because building the message may change it.
  int e = errno;
  throw EInOutError(what + " \"" + path + "\": " + std::strerror(e), e);
}
}  // namespace

// Names match without regard to case, like every path of the data folder.
TFileStream::TFileStream(const std::string& path, FileMode mode) : path_(NativePath(path)) {
  // O_CLOEXEC keeps the descriptor out of programs later started with exec.
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case FileMode::OpenRead: flags |= O_RDONLY; break;
    case FileMode::OpenWrite: flags |= O_WRONLY; break;
    case FileMode::OpenReadWrite: flags |= O_RDWR; break;
  }
  // The mode 0666 only matters with O_CREAT, and the umask narrows it.
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0)
    FileError(mode == FileMode::Create ? "Cannot create file" : "Cannot open file", path_);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    // Loops because read may return fewer bytes than asked. EINTR is retried and 0 stops at end of
    // file, so the result can be short.
    ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError("Cannot read file", path_);
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    // Loops until every byte is written. Interrupted writes are retried and other errors raise.
    ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError("Cannot write file", path_);
    }
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  // Unlike the memory stream, this does not clamp: a failed seek, such as one to a negative
  // offset, raises.
  int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) FileError("Cannot seek in file", path_);
  return r;
}

int64_t TFileStream::Size() const {
  struct stat st;
  // A failing fstat reads as size 0 rather than raising.
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void TFileStream::SetSize(int64_t size) {
  // Growing fills with zeros and shrinking cuts off the tail; the file position stays where it
  // was.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) FileError("Cannot resize file", path_);
}

void TFileStream::Flush() {
  // fsync waits until the data reaches the device, and a failure raises.
  if (::fsync(fd_) != 0) FileError("Cannot flush file", path_);
}

}  // namespace platform
