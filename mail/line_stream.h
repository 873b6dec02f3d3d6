// A memory stream read back line by line, one block at a time: the message
// decoder's line source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/streams.h"

namespace mail {

class TLineStream : public platform::TMemoryStream {
 public:
  // Returned by ReadLine when no line is left (four bytes of 255).
  static const std::string kEndMarker;

  // The next line without its line break (CR LF, LF or CR). A last line
  // without a line break is returned too. When no line is left: kEndMarker,
  // and EndReached becomes true. Lines may hold any bytes, NUL included.
  void ReadLine(std::string& line);
  // Starts again at the first line.
  void Rewind();
  // Reads the lines of source (from its start) instead of this stream's own
  // bytes, so that a large message is not held twice. source stays the
  // caller's and must outlive the reading.
  void Attach(platform::TStream& source);
  bool EndReached() const { return end_reached_; }

  // Bytes read per block; a line longer than a block is read whole.
  uint16_t BlockSize() const { return block_size_; }
  void SetBlockSize(uint16_t size) { block_size_ = size == 0 ? 1 : size; }

 private:
  bool FillBlock();
  platform::TStream& Source() { return source_ ? *source_ : *this; }

  platform::TStream* source_ = nullptr;
  std::vector<std::string> lines_;
  int index_ = -1;
  uint16_t block_size_ = 16384;
  bool end_reached_ = false;
  bool last_block_ = false;
};

}  // namespace mail
