/*
 * Joins the data folder, fixed folder names and the list's name with backslashes, using the list
 * name as given.
 */
#include "newsletter/subscriber_paths.h"

namespace newsletter {

std::string MembersPath(const std::string& data_folder, const std::string& list) {
  return data_folder + "\\Mailing Lists\\" + list + "\\members.usr";
}

std::string BackupPath(const std::string& data_folder, const std::string& list) {
  return data_folder + "\\Backup of Subscribers\\" + list + ".nwb";
}

}  // namespace newsletter
