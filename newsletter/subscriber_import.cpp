/*
 * CheckImport sorts the import file's lines into accepted mailboxes and skipped entries, each with
 * its reason. AppendNew merges the mailboxes into the subscriber file inside
 * TSubscriberFile::Apply, adding only new ones at the end.
 */
#include "newsletter/subscriber_import.h"

#include <set>

#include "mail/address.h"
#include "mail/mailbox_check.h"
#include "platform/exceptions.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace newsletter {

TImport CheckImport(const std::string& text) {
  TImport import;
  int number = 0;
  for (const std::string& line : platform::TStringList::SplitLines(text)) {
    ++number;
    if (platform::TrimBlanks(line).empty()) continue;
    mail::TCheckedMailbox checked = mail::CheckMailbox(line);
    if (checked.Valid()) {
      import.addresses.push_back(std::move(checked.address));
    } else {
      import.skipped.push_back({number, line, std::move(checked.problem)});
    }
  }
  return import;
}

int AppendNew(lists::TSubscriberFile& file, const lists::Entries& addresses) {
  // Ordered as a loaded list is, so a big import into a big list stays fast.
  const auto before = [](const std::string& a, const std::string& b) {
    return platform::CompareTextLocale(a, b) < 0;
  };
  int added = 0;
  file.Apply([&](std::string& text, bool) {
    // Reset on each run of the callback, so added counts only what this run appends.
    added = 0;
    const lists::Entries lines = lists::SubscriberLines(text);
    std::set<std::string, decltype(before)> present(lines.begin(), lines.end(), before);
    std::string appended;
    for (const std::string& address : addresses) {
      // The insert fails for an address equal under CompareTextLocale to one in the file or to one
      // taken earlier, so that address is skipped.
      if (!present.insert(address).second) continue;
      appended += address + "\r\n";
      ++added;
    }
    if (added == 0) return false;
    // Ends an unterminated last line first, so the first new address does not join onto it.
    lists::EndLastLine(text);
    text += appended;
    return true;
  });
  return added;
}

}  // namespace newsletter
