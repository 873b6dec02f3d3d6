#include "transport/temp_file_stream.h"

#include <unistd.h>

#include "platform/files.h"

namespace transport {

// The file is new and empty already: opened without truncation, because on
// ext4 a file truncated to nothing is written out to disk when it is closed
// (the guard for programs that rewrite a file in place), which for a spool
// that is deleted right after costs milliseconds per message.
TTempFileStream::TTempFileStream()
    : platform::TFileStream(platform::MakeTempFile("ms"), platform::FileMode::OpenReadWrite) {}

TTempFileStream::~TTempFileStream() {
  // The base closes the file after this body; unlinking an open file is fine
  // here, and a failure to delete is of no consequence to the sender.
  ::unlink(FileName().c_str());
}

}  // namespace transport
