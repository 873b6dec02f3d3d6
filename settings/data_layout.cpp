/*
 * Builds every data-folder path by appending fixed names, joined with backslashes, to the data
 * folder, or to the list folder for per-list files. No function touches the file system or checks
 * its inputs. InList joins a name to ListFolder, and each .txt name is derived from its editor
 * form so that each pair stays the same file.
 */
#include "settings/data_layout.h"

namespace datafolder {

namespace {
// ListFolder already ends in a backslash, so the name is appended bare: data folder D and list L
// give D\Mailing Lists\L\members.usr.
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

// Must differ from SubscribeReply only in the case of its letters; any other change would make the
// watcher and the options dialog use different files.
std::string SubscribeReplyAsWatcherOpensIt(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "subreply.txt");
}

std::string UnsubscribeReplyAsWatcherOpensIt(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "unsubreply.txt");
}

std::string ConfirmSubscribeForEditor(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "ConfirmSubscribe");
}

std::string ConfirmUnsubscribeForEditor(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "ConfirmUnsubscribe");
}

// Derived from the editor form, so renaming that form renames this file too, and the two stay one
// file.
std::string ConfirmSubscribeText(const std::string& data_folder, const std::string& list) {
  return ConfirmSubscribeForEditor(data_folder, list) + ".txt";
}

std::string ConfirmUnsubscribeText(const std::string& data_folder, const std::string& list) {
  return ConfirmUnsubscribeForEditor(data_folder, list) + ".txt";
}

std::string PendingRequests(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "pending.txt");
}

std::string BounceRecord(const std::string& data_folder, const std::string& list) {
  return InList(data_folder, list, "bounces.txt");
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

// The description is used as given: "May" gives D\Mailing Lists\L\May.nwl, and
// NewsletterAttachments gives May.at beside it.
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

// The backup lies outside the list folder, so removing that folder leaves the backup in place; D
// and L give D\Backup of Subscribers\L.nwb.
std::string BackupFile(const std::string& data_folder, const std::string& list) {
  return BackupFolder(data_folder) + list + ".nwb";
}

std::string HelpText(const std::string& data_folder, const std::string& file) {
  return data_folder + "\\doc\\" + file;
}

std::string LogFile(const std::string& data_folder) { return data_folder + "\\sifter.log"; }

// The older log is the current log's name plus ".1", as in D\sifter.log.1, so both names move
// together if LogFile changes.
std::string OldLogFile(const std::string& data_folder) { return LogFile(data_folder) + ".1"; }

std::string WatchLock(const std::string& data_folder) { return data_folder + "\\sifter.lck"; }

std::string PenwrightProgram(const std::string& data_folder) { return data_folder + "\\penwright.exe"; }

std::string HelpFolder(const std::string& data_folder) { return data_folder + "\\doc\\"; }
std::string HelpDocument(const std::string& data_folder) { return data_folder + "\\penwright.html"; }
std::string PenwrightLink(const std::string& data_folder) { return data_folder + "\\penwright"; }
std::string SifterLink(const std::string& data_folder) { return data_folder + "\\sifter"; }
std::string AutoMailCounter(const std::string& data_folder) { return data_folder + "\\autoreplies.txt"; }

}  // namespace datafolder
