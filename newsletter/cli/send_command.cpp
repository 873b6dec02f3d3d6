/*
 * Turns penwright-send's arguments into a SendCommand. Each argument is matched against the known
 * options in a single pass that collects values and flags. The rules that tie options together are
 * checked only after the whole line is read, so the order of options does not matter. Those rules
 * are: a list is required, exactly one of --newsletter and --body, a subject with --body, no
 * conflicting journal or mode options, and no journal or mode option with --test.
 */
#include "newsletter/cli/send_command.h"

#include "platform/text.h"

namespace newsletter::cli {

namespace {

// Sets a value that may be given once.
void SetOnce(std::string& field, bool& given, const std::string& option, const std::string& value) {
  // An empty value is refused as well, so "--list=" is an error rather than an empty name.
  if (given) throw EUsage(option + " is given twice.");
  if (value.empty()) throw EUsage(option + " needs a value.");
  field = value;
  given = true;
}

}  // namespace

SendCommand ParseSendCommand(const std::vector<std::string>& args) {
  SendCommand command;
  bool has_list = false, has_newsletter = false, has_body = false, has_subject = false;
  bool resume = false, discard = false;
  std::vector<std::pair<std::string, SendMode>> modes;
  std::string subject;

  for (size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> inline_value;
    // Only arguments starting with "--" are split, and only at the first "=": "--subject=a=b"
    // gives the value "a=b".
    if (option.starts_with("--")) {
      if (const size_t eq = option.find('='); eq != std::string::npos) {
        inline_value = option.substr(eq + 1);
        option.resize(eq);
      }
    }
    // The value of an option that takes one: after "=", else the next argument.
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw EUsage(option + " needs a value.");
      // Consumes the next argument so the loop skips it. It is taken even when it begins with "-".
      return args[++i];
    };
    auto no_value = [&] {
      if (inline_value) throw EUsage(option + " takes no value.");
    };

    if (option == "--list") {
      SetOnce(command.list, has_list, option, value());
    } else if (option == "--newsletter") {
      SetOnce(command.newsletter, has_newsletter, option, value());
    } else if (option == "--body") {
      SetOnce(command.body_file, has_body, option, value());
    } else if (option == "--subject") {
      // An empty subject is a subject the user chose.
      if (has_subject) throw EUsage("--subject is given twice.");
      subject = value();
      has_subject = true;
    } else if (option == "--attach") {
      const std::string path = value();
      // Unlike the once-only options, attachments may repeat and keep the order given.
      if (path.empty()) throw EUsage("--attach needs a file.");
      command.attachments.push_back(path);
    } else if (option == "--test") {
      no_value();
      command.test = true;
    } else if (option == "--resume") {
      no_value();
      resume = true;
    } else if (option == "--discard-journal") {
      no_value();
      discard = true;
    } else if (option == "--single" || option == "--grouped" || option == "--each") {
      no_value();
      // Every mode given is kept, so that two of them, even the same one twice, can be reported
      // after the loop.
      modes.emplace_back(option, option == "--single"    ? SendMode::Single
                                 : option == "--grouped" ? SendMode::Grouped
                                                         : SendMode::EachSubscriber);
    } else if (option.starts_with("-")) {
      throw EUsage("Unknown option " + option + ".");
    } else {
      throw EUsage("Unexpected argument \"" + option + "\".");
    }
  }

  if (!has_list) throw EUsage("--list is missing: which mailing list is to get the newsletter?");
  // Equal flags mean both or neither were given, and has_body tells which message applies.
  if (has_newsletter == has_body)
    throw EUsage(has_body ? "Give either --newsletter or --body, not both."
                          : "--newsletter or --body is missing: what is to be sent?");
  if (has_body && !has_subject) throw EUsage("--subject is missing: a newsletter from --body needs one.");
  if (resume && discard) throw EUsage("Give either --resume or --discard-journal, not both.");
  if (modes.size() > 1) throw EUsage("Give only one of --single, --grouped and --each.");
  // A test run uses no journal and no mode, so these options are refused with --test rather than
  // ignored.
  if (command.test && (resume || discard || !modes.empty()))
    throw EUsage("--test sends one message to the return address; it takes no journal or mode option.");
  // subject stays absent unless it was given, so the job can fall back to the saved newsletter's
  // name.
  if (has_subject) command.subject = subject;
  if (!modes.empty()) command.mode = modes.front().second;
  command.journal = resume ? JournalChoice::Resume : discard ? JournalChoice::Discard : JournalChoice::None;
  return command;
}

// Compares the lowercased name, so "Letter.HTML" counts as HTML.
bool IsHtmlBodyFile(const std::string& path) {
  const std::string lower = platform::LowerCaseAscii(path);
  return lower.ends_with(".htm") || lower.ends_with(".html");
}

}  // namespace newsletter::cli
