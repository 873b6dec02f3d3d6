/*
 * Gives each mail a text key from its Message-ID, or from a hash of all its header lines when that
 * is empty.
 */
#include "watcher/mail_identity.h"

#include <cstdint>

namespace watcher {

std::string MailIdentity(const mail::TmsHeaders& headers) {
  std::string id = mail::GetHeaderValue(headers, "Message-ID");
  std::erase_if(id, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
  // An ID holding only tabs or line ends ends up empty and falls back to the hash.
  if (!id.empty()) return id;
  // FNV-1a: the same on every run and every build, unlike std::hash.
  uint64_t hash = 1469598103934665603ull;
  for (const std::string& line : headers.Items()) {
    for (unsigned char c : line + "\n") hash = (hash ^ c) * 1099511628211ull;
  }
  static const char digits[] = "0123456789abcdef";
  std::string text = "headers:";
  for (int shift = 60; shift >= 0; shift -= 4) text += digits[(hash >> shift) & 15];
  return text;
}

}  // namespace watcher
