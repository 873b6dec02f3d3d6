// Which subscribers a send goes to and what its journal starts with, decided
// without asking anybody: the window asks its question (resume_offer.h) and
// penwright-send reads its options, and both end in one of these plans.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "newsletter/run_journal.h"
#include "newsletter/send_run.h"

namespace newsletter {

struct NewsletterContent;

// What a send goes to, and what its journal starts with.
struct RunPlan {
  bool cancelled = false;                  // the user chose to send nothing
  std::vector<std::string> to_send;        // the entries the run walks
  RunIdentity run;                         // the journal's header
  std::vector<std::string> served_before;  // entries a stopped run served
};

// The run's mode as its journal names it: a stopped run is resumed in the
// mode it was sent in.
std::string ModeName(SendMode mode);

// The identity of a new run of content to total subscribers of list,
// started now. A change of formatting alone makes another newsletter too.
RunIdentity FreshRunIdentity(const std::string& list, const NewsletterContent& content, SendMode mode, size_t total);

// The run over every entry, as if no run had stopped before.
RunPlan FreshPlan(const std::vector<std::string>& entries, const RunIdentity& fresh);

// Resuming the stopped run of journal: the entries it has not served yet,
// its start, total and served entries, and what goes out now (subject,
// mode, content) as the journal's name for the run from here on. Empty
// to_send when the stopped run served everyone on the list.
RunPlan ResumePlan(const RunJournalContents& journal, const std::vector<std::string>& entries,
                   const RunIdentity& fresh);

// At the end of a run that stopped early: removes the journal when it holds
// nothing a resume could use (everyone of the plan served, or nobody ever),
// keeps it otherwise. A journal that cannot be removed stays for the next
// plan, which finds it settled.
void CloseStoppedJournal(TRunJournal* journal, const RunPlan& plan);
// At the end of a run: one that went to its end removes the journal, whoever
// refused; one that ended early keeps it as CloseStoppedJournal decides.
void CloseJournalAfterRun(TRunJournal* journal, const RunPlan& plan, const RunSummary& summary);

// Writes the run's journal before its first message (a run that cannot keep
// it sends nothing, so no resume can ever send twice) and records each
// transaction's settled entries in it. A failed write ends the connection
// and the run. EInOutError when the journal cannot be started.
std::unique_ptr<TRunJournal> StartJournal(SendRun& run, MailDelivery& delivery, const std::string& path,
                                          const RunPlan& plan);

}  // namespace newsletter
