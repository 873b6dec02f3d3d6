// Byte streams with a position and a size: the memory stream and the file
// stream that the mail components read from and write to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size() const = 0;
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Begin); }

  // Like Read/Write, but a short transfer raises EInOutError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteString(const std::string& text) { WriteBuffer(text.data(), static_cast<int64_t>(text.size())); }

  // Copies count bytes from source's position; count 0 copies the whole of
  // source from its start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;

  void Clear();
  const char* Memory() const { return data_.data(); }
  char* Memory() { return data_.data(); }
  // The whole content as a string (does not move the position).
  std::string DataString() const { return data_; }
  // Takes bytes as the whole content without copying them; position 0.
  void Assign(std::string&& bytes);
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  void Reserve(int64_t bytes) { data_.reserve(static_cast<size_t>(bytes)); }

 private:
  std::string data_;
  int64_t pos_ = 0;
};

enum class FileMode {
  Create,     // create or truncate, read and write
  OpenRead,   // existing file, read only
  OpenWrite,  // existing file, write only
  OpenReadWrite,
};

class TFileStream : public TStream {
 public:
  // Raises EInOutError naming the file when it cannot be opened.
  TFileStream(const std::string& path, FileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() const override;
  void SetSize(int64_t size) override;

  const std::string& FileName() const { return path_; }
  int Handle() const { return fd_; }
  // Flushes the file's data to the disk (fsync).
  void Flush();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace platform
