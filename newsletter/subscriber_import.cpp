#include "newsletter/subscriber_import.h"

#include "mail/address.h"
#include "platform/exceptions.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace newsletter {

lists::Entries ImportAddresses(const std::string& text) {
  lists::Entries addresses;
  int number = 0;
  for (const std::string& line : platform::TStringList::SplitLines(text)) {
    ++number;
    if (line.empty() || line.find('@') == std::string::npos) continue;
    std::string address, name;
    try {
      mail::SplitAddress(platform::TrimBlanks(line), address, name);
    } catch (const platform::Exception& e) {
      throw platform::Exception("Line " + std::to_string(number) + " of the import file cannot be read (" +
                                e.Message() + "): " + line + "\nNothing was imported.");
    }
    addresses.push_back(address);
  }
  return addresses;
}

}  // namespace newsletter
