#include "settings/data_layout.h"

namespace datafolder {

namespace {
std::string InList(const std::string& data_folder, const std::string& list, const std::string& name) {
  return ListFolder(data_folder, list) + name;
}
}  // namespace

std::string ListsFolder(const std::string& data_folder) { return data_folder + "\\Mailing Lists\\"; }

std::string ListFolder(const std::string& data_folder, const std::string& list) {
  return ListsFolder(data_folder) + list + "\\";
}

std::string MembersFile(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "members.usr");
}

std::string SubscribeReply(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "SubReply.txt");
}

std::string UnsubscribeReply(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "UnSubReply.txt");
}

std::string SubscribeReplyAsWatcherOpensIt(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "subreply.txt");
}

std::string UnsubscribeReplyAsWatcherOpensIt(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "unsubreply.txt");
}

std::string HeaderForEditor(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "header");
}

std::string SignatureForEditor(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "signature");
}

std::string HeaderFile(const std::string& data_folder, const std::string& list) {
  return HeaderForEditor(data_folder, list) + ".txt";
}

std::string SignatureFile(const std::string& data_folder, const std::string& list) {
  return SignatureForEditor(data_folder, list) + ".txt";
}

std::string NewsletterBody(const std::string& data_folder, const std::string& list,
                           const std::string& description) {
  return InList(data_folder, list, description + ".nwl");
}

std::string NewsletterAttachments(const std::string& data_folder, const std::string& list,
                                  const std::string& description) {
  return InList(data_folder, list, description + ".at");
}

std::string RunJournal(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "run.journal");
}

std::string BackupFolder(const std::string& data_folder) { return data_folder + "\\Backup of Subscribers\\"; }

std::string BackupFile(const std::string& data_folder, const std::string& list) {
  return BackupFolder(data_folder) + list + ".nwb";
}

std::string HelpText(const std::string& data_folder, const std::string& file) {
  return data_folder + "\\doc\\" + file;
}

std::string LogFile(const std::string& data_folder) { return data_folder + "\\sifter.log"; }

std::string OldLogFile(const std::string& data_folder) { return LogFile(data_folder) + ".1"; }

std::string PenwrightProgram(const std::string& data_folder) { return data_folder + "\\penwright.exe"; }

}  // namespace datafolder
