// TTempFileStream: the spool the SMTP client encodes a message into. A fresh
// file "ms..." in $TMPDIR (default /tmp), open for reading and writing, that
// is deleted when the stream is destroyed.
#pragma once

#include <string>

#include "platform/streams.h"

namespace transport {

class TTempFileStream : public platform::TFileStream {
 public:
  // Raises platform::EInOutError when no temporary file can be made.
  TTempFileStream();
  ~TTempFileStream() override;
};

}  // namespace transport
