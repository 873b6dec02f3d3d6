/*
 * Reads one mailing list's values from the settings store into a TListSettings, and builds the
 * path of that list's folder within the data folder.
 */
#include "watcher/list_settings.h"

#include "settings/registry.h"

namespace watcher {

TListSettings ReadListSettings(settings::TRegistry& reg, const std::string& list_name) {
  // Every read below takes its value from the key opened here, so this call has to come first.
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\" + list_name, true);
  TListSettings list;
  list.name = list_name;
  list.subscribe = reg.ReadString("Subscribe");
  list.unsubscribe = reg.ReadString("Unsubscribe");
  list.return_email = reg.ReadString("Return E-mail");
  list.senders_name = reg.ReadString("Senders Name");
  list.delete_mail = reg.ReadBool("Delete");
  list.reply_subscribe = reg.ReadBool("Reply Subscribe");
  list.reply_unsubscribe = reg.ReadBool("Reply Unsubscribe");
  return list;
}

std::string ListFolder(const std::string& data_folder, const std::string& list_name) {
  return data_folder + "\\Mailing Lists\\" + list_name + "\\";
}

}  // namespace watcher
