#include "transport/temp_file_stream.h"

#include <unistd.h>

#include "platform/files.h"

namespace transport {

TTempFileStream::TTempFileStream()
    : platform::TFileStream(platform::MakeTempFile("ms"), platform::FileMode::Create) {}

TTempFileStream::~TTempFileStream() {
  // The base closes the file after this body; unlinking an open file is fine
  // here, and a failure to delete is of no consequence to the sender.
  ::unlink(FileName().c_str());
}

}  // namespace transport
