// Exception classes shared by every subsystem. Each carries one message text;
// windows show that text to the user, so it must read well on its own.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The general exception class: every failure of the suite derives from it.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file could not be opened, read, written or renamed.
class EInOutError : public Exception {
 public:
  EInOutError(const std::string& message, int error_code = 0)
      : Exception(message), error_code_(error_code) {}
  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};

// A text was not a number (or another conversion failed).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list, or a duplicate refused by a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// Text to integer the way the settings readers need it: decimal digits with an
// optional sign and surrounding blanks; anything else raises EConvertError
// naming the text ("'ten' is not a valid integer value").
int StrToInt(const std::string& text);

}  // namespace platform
