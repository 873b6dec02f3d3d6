// Where penwright finds a list's subscriber file and its backup.
#pragma once

#include <string>

namespace newsletter {

// data folder + "\Mailing Lists\" + list + "\members.usr" (backslash form).
std::string MembersPath(const std::string& data_folder, const std::string& list);
// data folder + "\Backup of Subscribers\" + list + ".nwb".
std::string BackupPath(const std::string& data_folder, const std::string& list);

}  // namespace newsletter
