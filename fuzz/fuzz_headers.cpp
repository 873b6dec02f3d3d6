// The header functions over arbitrary header lines. The first line doubles
// as the name asked for, so names that are prefixes, empty or odd get tried.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/headers.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  mail::TmsHeaders headers;
  headers.SetText(text);
  const std::string asked = headers.Count() > 0 ? headers[0].substr(0, 40) : std::string();
  try {
    for (const char* name : {"Subject", "To", "CC:", "Content-Type", "X-UIDL", ""}) {
      const std::string value = mail::GetHeaderValue(headers, name);
      mail::GetParamValue("boundary", value);
      mail::GetParamValue("filename", value);
      mail::FirstToken(value);
      platform::TStringList list;
      mail::GetHeaderAddresses(headers, name, list);
    }
    const std::string value = mail::GetHeaderValue(headers, asked);
    mail::GetParamValue(asked, text);
    mail::GetParamValue("name", text);
    platform::TStringList list;
    mail::GetHeaderAddresses(headers, asked, list);
    mail::TmsHeaders copy;
    copy.SetText(text);
    mail::DeleteHeader(copy, asked);
    mail::DeleteHeader(copy, "Received");
    mail::CutHeaderBlock(copy);
  } catch (const platform::Exception&) {
  }
  return 0;
}
