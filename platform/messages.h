// The numbered message table. Components raise errors by number; the text comes
// from here, and a number that has no text reads "Error #" + number.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace platform {

struct NumberedText {
  int number;
  const char* text;
};

// Adds texts to the table (a later text for the same number replaces the
// earlier one). Each library registers its own range before first use.
void RegisterMessages(std::initializer_list<NumberedText> texts);

// The text for a number, or "Error #" + number.
std::string LoadStr(int number);

}  // namespace platform
