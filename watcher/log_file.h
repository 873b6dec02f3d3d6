// sifter.log as it is kept on disk. Every line is appended the moment it is
// logged, so nothing is lost when the program ends, and the lines of earlier
// runs stay. A watcher runs unattended for months: when a line would take
// the file past its size limit, the file first moves to the old-log name
// (replacing the one there), so the log keeps about twice the limit at most.
#pragma once

#include <cstdint>
#include <string>

namespace watcher {

class TLogFile {
 public:
  static constexpr int64_t kDefaultMaxSize = int64_t{5} << 20;

  // The log and where it moves when full, as the data layout gives them
  // (resolved without regard to case). An empty path keeps no file.
  void SetPaths(std::string path, std::string old_path);
  const std::string& Path() const { return path_; }
  void SetMaxSize(int64_t bytes) { max_size_ = bytes; }

  // Appends the line and a CR LF. Raises EInOutError naming the file when
  // the line cannot be written; a line written only in part is taken out
  // again, so the next one never joins a broken line. When the full log
  // cannot be moved away the line is still appended, and then that failure
  // is raised.
  void Append(const std::string& line);

 private:
  std::string path_, old_path_;
  int64_t max_size_ = kDefaultMaxSize;
};

}  // namespace watcher
