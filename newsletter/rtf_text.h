// The text of a rich-text-format document (RTF), as newsletters saved by
// earlier Windows versions of the program hold it: paragraphs, tabs and
// characters, without fonts, colours or pictures.
#pragma once

#include <string>

namespace newsletter {

// True when bytes start like an RTF document ("{\rtf").
bool IsRtfDocument(const std::string& bytes);

// The document's text as UTF-8, paragraphs ended by "\n". Characters written
// as \'hh are read in the Windows Western code page, \uN as Unicode.
std::string RtfToText(const std::string& rtf);

}  // namespace newsletter
