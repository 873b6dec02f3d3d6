// The journal of a send run: a small file in the list's folder
// (datafolder::RunJournal) that says which run it is and which subscribers
// the run has served so far. Each settled transaction appends its entries
// and flushes them to disk before the run goes on, so a run that ends early
// in any way (Stop, a failure, a kill, the machine off) leaves a journal
// that can be read; a finished run removes it. Reading it back gives the
// entries served, and NotYetServed what a resumed run still has to send.
//
// The file is text, one record a line ended by LF:
//
//   Penwright run journal 1
//   list News
//   subject Spring issue
//   mode grouped
//   content <SHA-256 of subject, body and attachments, hex>
//   started <seconds since 1970, UTC>
//   total 120
//   served ann@example.org
//   served bob@example.org
//
// Values are escaped (%XX for '%' and for control bytes), so an entry or a
// subject can never break a line. The header is written whole and at once
// (a new file renamed into place); a last line without its LF was cut short
// by a kill and is ignored; any other line that cannot be understood makes
// the journal corrupt, which is reported and never taken as "nobody served".
//
// An SMTP server takes a message the moment it has read the final "." and
// the client learns of it only from the reply that follows: a kill between
// the two leaves that transaction's subscribers out of the journal, and a
// resumed run sends to them again. Recording right after the reply keeps
// that gap as short as it can be; no client can close it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace newsletter {

// What identifies a run; a resumed run carries the stopped run's start and
// total.
struct RunIdentity {
  std::string list;
  std::string subject;
  std::string mode;         // as the run was sent: "single" or "grouped"
  std::string content;      // ContentFingerprint of what was sent
  std::int64_t started = 0;  // seconds since 1970, UTC
  int total = 0;             // subscribers the run set out to serve
  bool operator==(const RunIdentity&) const = default;
};

struct RunJournalContents {
  RunIdentity run;
  std::vector<std::string> served;  // entries in the order they were settled
};

// A journal that exists but cannot be understood. The text names the file
// and what is wrong.
class ERunJournalError : public platform::Exception {
 public:
  using Exception::Exception;
};

// A fingerprint of what a run sends: the subject, the body lines as they go
// out (signature and footer included) and each attachment's path and bytes
// (an attachment that cannot be read counts by its path alone: the run
// fails on it anyway).
std::string ContentFingerprint(const std::string& subject, const std::vector<std::string>& body,
                               const std::vector<std::string>& attachments);

// The journal at path, or nothing when there is none. ERunJournalError when
// it is corrupt, EInOutError when it cannot be read.
std::optional<RunJournalContents> ReadRunJournal(const std::string& path);

// The entries, in their order, whose subscriber is not among served. Two
// entries name the same subscriber as the list decides it (lists::SameEntry:
// without regard to case), blanks around them aside.
std::vector<std::string> NotYetServed(const std::vector<std::string>& entries,
                                      const std::vector<std::string>& served);

// Removes the journal; true when none is left. Never touches anything else
// in the list's folder.
bool DiscardRunJournal(const std::string& path);

// The journal of the run going on. The file stays when the object goes: a
// run that did not finish leaves it for the next start.
class TRunJournal {
 public:
  // Writes the journal anew with the run's identity and the entries already
  // served (those a stopped run served, when this one resumes it), replacing
  // whatever journal was there. EInOutError when it cannot be written.
  TRunJournal(std::string path, const RunIdentity& run, const std::vector<std::string>& already_served = {});
  ~TRunJournal();
  TRunJournal(const TRunJournal&) = delete;
  TRunJournal& operator=(const TRunJournal&) = delete;

  // Appends the entries a transaction settled and flushes them to disk
  // before returning. EInOutError when they cannot be written.
  void Served(const std::vector<std::string>& entries);
  // How many entries this object has recorded (those given at the start
  // not counted).
  size_t ServedHere() const { return served_here_; }

  // The run is over: the journal is removed.
  void Finish();

 private:
  std::string path_;
  int fd_ = -1;
  size_t served_here_ = 0;
};

}  // namespace newsletter
