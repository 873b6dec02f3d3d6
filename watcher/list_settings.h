// What the watcher reads of one mailing list's settings at the start of the
// list's turn in a cycle.
#pragma once

#include <string>

namespace settings {
class TRegistry;
}

namespace watcher {

struct TListSettings {
  std::string name;
  std::string subscribe;    // subject keyword of a subscribe request
  std::string unsubscribe;  // subject keyword of an unsubscribe request
  std::string return_email;
  std::string senders_name;
  bool delete_mail = false;  // delete handled request mail from the mailbox
  bool reply_subscribe = false;
  bool reply_unsubscribe = false;
};

// Opens the list's key (creating it) and reads the texts, then the three
// flags. The options dialog writes every flag when it saves a list, so a flag
// that is absent means a damaged list key: settings::ERegistryException.
TListSettings ReadListSettings(settings::TRegistry& reg, const std::string& list_name);

// data folder + "\Mailing Lists\" + list + "\"
std::string ListFolder(const std::string& data_folder, const std::string& list_name);

}  // namespace watcher
