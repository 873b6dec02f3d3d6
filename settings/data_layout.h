// The data folder and every file the two programs keep in it. The data folder
// is the Options value "Path" (settings/schema.h), written at installation.
//
// Paths come back in the form the settings have always described them: the
// data folder, then fixed parts joined with "\" by plain concatenation, so an
// empty data folder gives paths that start with "\". Hand them to the
// platform/ file functions (or platform::NativePath), which turn "\" into "/"
// and match each component without regard to case, as the users' data was
// made on a system that did: "subreply.txt" finds "SubReply.txt".
//
//   <data folder>\Mailing Lists\<list>\      the list folder:
//       members.usr                          subscribers, one address a line
//       SubReply.txt, UnSubReply.txt         reply texts
//       header.txt, signature.txt            newsletter header and signature
//       ConfirmSubscribe.txt,                the watcher's confirmation texts
//         ConfirmUnsubscribe.txt
//       pending.txt                          requests waiting for confirmation
//       bounces.txt                          permanent delivery failures counted
//       <description>.nwl, <description>.at  saved newsletters
//       run.journal                          who a send run has served so far
//   <data folder>\Backup of Subscribers\<list>.nwb
//   <data folder>\doc\<file>                 field help texts
//   <data folder>\sifter.log                 the watcher's log
//   <data folder>\sifter.log.1               its older lines
//   <data folder>\sifter.lck                 held by the sifter that watches the mailbox
//   <data folder>\autoreplies.txt            automatic mails sent to each address today
//   <data folder>\penwright.exe              penwright, as the watcher starts it
#pragma once

#include <string>

namespace datafolder {

// "<data>\Mailing Lists\"
std::string ListsFolder(const std::string& data_folder);
// "<data>\Mailing Lists\<list>\" — the list's name is also its settings key's.
std::string ListFolder(const std::string& data_folder, const std::string& list);

std::string MembersFile(const std::string& data_folder, const std::string& list);

// The reply texts as the options dialog writes them: "SubReply.txt" and
// "UnSubReply.txt". The watcher has always opened them as "subreply.txt" and
// "unsubreply.txt"; the names match without regard to case, so these are the
// same files, and each program keeps its own spelling.
std::string SubscribeReply(const std::string& data_folder, const std::string& list);
std::string UnsubscribeReply(const std::string& data_folder, const std::string& list);
std::string SubscribeReplyAsWatcherOpensIt(const std::string& data_folder, const std::string& list);
std::string UnsubscribeReplyAsWatcherOpensIt(const std::string& data_folder, const std::string& list);

// The texts of the confirmation mails, "ConfirmSubscribe.txt" and
// "ConfirmUnsubscribe.txt"; the watcher has a default for a missing one.
std::string ConfirmSubscribeText(const std::string& data_folder, const std::string& list);
std::string ConfirmUnsubscribeText(const std::string& data_folder, const std::string& list);
// The same two without ".txt", as the options dialog hands them to the editor.
std::string ConfirmSubscribeForEditor(const std::string& data_folder, const std::string& list);
std::string ConfirmUnsubscribeForEditor(const std::string& data_folder, const std::string& list);
// "pending.txt": the requests the watcher asked the requester to confirm.
std::string PendingRequests(const std::string& data_folder, const std::string& list);
// "bounces.txt": the permanent delivery failures counted against subscribers.
std::string BounceRecord(const std::string& data_folder, const std::string& list);

// "header.txt" and "signature.txt".
std::string HeaderFile(const std::string& data_folder, const std::string& list);
std::string SignatureFile(const std::string& data_folder, const std::string& list);
// The same two without ".txt", as the options dialog hands them to the text
// editor, which adds the extension when it opens or creates them.
std::string HeaderForEditor(const std::string& data_folder, const std::string& list);
std::string SignatureForEditor(const std::string& data_folder, const std::string& list);

// A saved newsletter: its body (".nwl") and its attachment list (".at").
std::string NewsletterBody(const std::string& data_folder, const std::string& list,
                           const std::string& description);
std::string NewsletterAttachments(const std::string& data_folder, const std::string& list,
                                  const std::string& description);

// "run.journal": the subscribers a send run has served, kept while the run
// goes on and left behind by one that ended early, so it can be resumed.
std::string RunJournal(const std::string& data_folder, const std::string& list);

// "<data>\Backup of Subscribers\" and the list's "<list>.nwb" in it.
std::string BackupFolder(const std::string& data_folder);
std::string BackupFile(const std::string& data_folder, const std::string& list);

// A field help text: "<data>\doc\<file>".
std::string HelpText(const std::string& data_folder, const std::string& file);

std::string LogFile(const std::string& data_folder);
// "sifter.log.1": the log's older lines, moved there when the log grew too big.
std::string OldLogFile(const std::string& data_folder);
// "sifter.lck": locked by the one sifter (window or service) that watches
// the request mailbox, so that two never handle the same mail.
std::string WatchLock(const std::string& data_folder);
std::string PenwrightProgram(const std::string& data_folder);
// What the first start puts there: the field help folder "<data>\doc\", the
// help document "<data>\penwright.html", and links to both programs
// ("<data>\penwright", "<data>\sifter").
std::string HelpFolder(const std::string& data_folder);
std::string HelpDocument(const std::string& data_folder);
std::string PenwrightLink(const std::string& data_folder);
std::string SifterLink(const std::string& data_folder);
// "autoreplies.txt": how many automatic mails each address had from the
// watcher today, over every list.
std::string AutoMailCounter(const std::string& data_folder);

}  // namespace datafolder
