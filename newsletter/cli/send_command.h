// What penwright-send is asked to do, read from its command line. Plain
// code: the program's main and the tests both read arguments through it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "newsletter/send_run.h"
#include "platform/exceptions.h"

namespace newsletter::cli {

// What to do with the journal of a run of the list that stopped early.
enum class JournalChoice {
  None,     // a journal with subscribers left makes the program refuse to start
  Resume,   // send to the subscribers the stopped run did not serve
  Discard,  // forget the stopped run and send to every subscriber
};

struct SendCommand {
  std::string list;
  std::string newsletter;              // a saved newsletter's description, or empty
  std::string body_file;               // or a text / HTML file
  std::optional<std::string> subject;  // a saved newsletter's description when absent
  std::vector<std::string> attachments;
  bool test = false;  // to the list's return address alone
  JournalChoice journal = JournalChoice::None;
  std::optional<SendMode> mode;  // else the list's settings decide
};

// A command line that cannot be followed; the text says why.
class EUsage : public platform::Exception {
 public:
  using Exception::Exception;
};

// The arguments after the program's name. Options take their value as the
// next argument or after "=" ("--list=News"). EUsage for an unknown option,
// a missing value, a value given twice, options that exclude each other, or
// a missing --list, newsletter or subject.
SendCommand ParseSendCommand(const std::vector<std::string>& args);

// True when the body file is HTML: its name ends in .htm or .html, in any
// capitals.
bool IsHtmlBodyFile(const std::string& path);

}  // namespace newsletter::cli
