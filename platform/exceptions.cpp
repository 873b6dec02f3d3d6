/*
 * StrToInt checks the trimmed text itself before strtoll, which alone would accept a prefix such
 * as "12abc".
 */
#include "platform/exceptions.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

int StrToInt(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string core = text.substr(b, e - b);
  size_t i = 0;
  if (i < core.size() && (core[i] == '+' || core[i] == '-')) ++i;
  // A lone sign or blank text leaves ok false, so "-" and "   " raise.
  bool ok = i < core.size();
  for (size_t j = i; j < core.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(core[j]))) ok = false;
  long long v = 0;
  if (ok) {
    errno = 0;
    v = std::strtoll(core.c_str(), nullptr, 10);
    // Values beyond int raise, e.g. "3000000000", though long long holds them.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) ok = false;
  }
  if (!ok) throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int>(v);
}

}  // namespace platform
