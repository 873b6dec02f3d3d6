// The quoted-printable decoder on single lines and on a list of lines
// decoded into a stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/quoted_printable.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    mail::QPDecodeStr(text);
    bool soft = false;
    mail::QPDecodeLine(text, soft);
    platform::TStringList lines;
    lines.SetText(text);
    platform::TMemoryStream out;
    mail::TQuotedPrintable(out, lines).Decode();
  } catch (const platform::Exception&) {
  }
  return 0;
}
