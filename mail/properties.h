// A small readable text form for the lists that the components store with
// their owner ("Items" of address and attachment lists). One property per
// block:
//
//   Items = (
//     'Jane Doe'
//     'jane@example.com'
//   )
//
// Strings are quoted with ' (doubled inside); control bytes are written as
// #NN between quoted runs so a value never breaks the layout. Integers are
// bare decimal numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

class TPropertyWriter {
 public:
  void WriteListBegin(const std::string& name);
  void WriteString(std::string_view value);
  void WriteInteger(int64_t value);
  void WriteListEnd();
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  bool in_list_ = false;
};

// Reads what TPropertyWriter wrote. Malformed text raises
// platform::EInOutError naming the byte where reading stopped.
class TPropertyReader {
 public:
  explicit TPropertyReader(std::string text);
  // Positions the reader inside the list property of that name (names are
  // compared without regard to case); false when the text has none.
  bool FindList(const std::string& name);
  // True when the next item is the list-end marker.
  bool EndOfList();
  std::string ReadString();
  int64_t ReadInteger();
  void ReadListEnd();

 private:
  enum class Kind { Name, Equals, Open, Close, String, Integer, End };
  struct Token {
    Kind kind;
    std::string text;
    int64_t number = 0;
    size_t offset = 0;
  };
  void Tokenize();
  [[noreturn]] void Fail(const std::string& what, size_t offset) const;
  const Token& Next();

  std::string text_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
};

}  // namespace mail
