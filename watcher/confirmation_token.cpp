/*
 * Makes confirmation codes and finds them again. NewConfirmationToken turns 16 random bytes into
 * 32 small-letter hex digits, ConfirmationSubject puts them behind "confirm ", and TokenInSubject
 * picks them back out of a reply's subject.
 */
#include "watcher/confirmation_token.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "platform/text.h"

namespace watcher {

namespace {
constexpr size_t kTokenBytes = 16;
constexpr size_t kTokenDigits = 2 * kTokenBytes;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

std::string NewConfirmationToken() {
  unsigned char bytes[kTokenBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    // getrandom may give fewer bytes than asked, so the loop goes on; a signal's interruption is
    // retried, and any other failure or zero bytes throws.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("No random numbers for a confirmation code");
    got += static_cast<size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // Each byte gives two digits, high half first: 0x3f becomes "3f".
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

std::string ConfirmationSubject(const std::string& token) { return "confirm " + token; }

std::optional<std::string> TokenInSubject(std::string_view subject) {
  const std::string lower = platform::LowerCaseAscii(subject);
  for (size_t at = lower.find("confirm"); at != std::string::npos; at = lower.find("confirm", at + 1)) {
    size_t i = at + 7;
    // "confirm" must be followed by a blank, so "confirmed" is passed over and the search resumes
    // one place later.
    if (i >= lower.size() || (lower[i] != ' ' && lower[i] != '\t')) continue;
    while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
    size_t end = i;
    while (end < lower.size() && IsHex(lower[end])) ++end;
    // Only a run of exactly 32 hex digits counts; a longer or shorter run moves the search on to
    // the next "confirm".
    if (end - i == kTokenDigits) return lower.substr(i, kTokenDigits);
  }
  return std::nullopt;
}

}  // namespace watcher
