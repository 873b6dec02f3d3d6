#include "mail/line_stream.h"

#include "mail/byte_words.h"

namespace mail {

const std::string TLineStream::kEndMarker = "\xFF\xFF\xFF\xFF";

bool TLineStream::FillBlock() {
  lines_.clear();
  index_ = -1;
  std::string block;
  size_t keep = 0;  // bytes of block that end with a complete line
  size_t want = block_size_;
  for (;;) {
    size_t old = block.size();
    block.resize(old + want);
    int64_t n = Source().Read(block.data() + old, static_cast<int64_t>(want));
    block.resize(old + static_cast<size_t>(n < 0 ? 0 : n));
    if (static_cast<size_t>(n < 0 ? 0 : n) < want) {
      last_block_ = true;
      keep = block.size();
      break;
    }
    // Keep up to the last line end. A CR at the very end may be the first
    // half of a CR LF, so it waits for the next block. Only the new bytes
    // (and the one held back before them) need a look.
    size_t end = std::string::npos;
    if (block.back() == '\n') {
      end = block.size() - 1;
    } else {
      size_t from = old > 0 ? old - 1 : 0;
      for (size_t i = block.size() - 1; i-- > from;) {
        if (block[i] == '\r' || block[i] == '\n') {
          end = i;
          break;
        }
      }
    }
    if (end != std::string::npos) {
      keep = end + 1;
      break;
    }
    // No line end yet: the line goes on; read more at a time so that a very
    // long line costs linear time.
    want = block.size();
  }
  // The incomplete last line is read again with the next block.
  if (keep < block.size())
    Source().Seek(static_cast<int64_t>(keep) - static_cast<int64_t>(block.size()), platform::SeekOrigin::Current);

  size_t start = 0;
  const char* const bytes = block.data();
  for (size_t i = 0; i < keep; ++i) {
    // Most of a line has no line break: skip it a word at a time.
    while (i + 8 <= keep && !words::AnyLineBreak(words::Load8(bytes + i))) i += 8;
    if (i >= keep) break;
    char c = block[i];
    if (c != '\r' && c != '\n') continue;
    lines_.emplace_back(block, start, i - start);
    if (c == '\r' && i + 1 < keep && block[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < keep) lines_.emplace_back(block, start, keep - start);  // last line, no line end
  return !lines_.empty();
}

void TLineStream::ReadLine(std::string& line) {
  ++index_;
  if (index_ < static_cast<int>(lines_.size())) {
    line = std::move(lines_[static_cast<size_t>(index_)]);
    return;
  }
  while (!last_block_) {
    if (FillBlock()) {
      index_ = 0;
      line = std::move(lines_[0]);
      return;
    }
  }
  lines_.clear();
  index_ = -1;
  line = kEndMarker;
  end_reached_ = true;
}

void TLineStream::Rewind() {
  index_ = -1;
  lines_.clear();
  end_reached_ = false;
  last_block_ = false;
  Source().SetPosition(0);
}

void TLineStream::Attach(platform::TStream& source) {
  source_ = &source;
  Rewind();
}

}  // namespace mail
