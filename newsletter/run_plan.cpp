#include "newsletter/run_plan.h"

#include <cstdint>
#include <ctime>

#include "newsletter/newsletter_content.h"

namespace newsletter {

std::string ModeName(SendMode mode) {
  switch (mode) {
    case SendMode::Single: return "single";
    case SendMode::Grouped: return "grouped";
    case SendMode::EachSubscriber: return "each";
  }
  return "single";
}

RunIdentity FreshRunIdentity(const std::string& list, const NewsletterContent& content, SendMode mode, size_t total) {
  std::vector<std::string> fingerprinted = content.body;
  if (!content.html.empty()) fingerprinted.push_back(content.html);
  return RunIdentity{.list = list, .subject = content.subject, .mode = ModeName(mode),
                     .content = ContentFingerprint(content.subject, fingerprinted, content.attachments),
                     .started = static_cast<std::int64_t>(std::time(nullptr)), .total = static_cast<int>(total)};
}

RunPlan FreshPlan(const std::vector<std::string>& entries, const RunIdentity& fresh) {
  return RunPlan{.cancelled = false, .to_send = entries, .run = fresh, .served_before = {}};
}

RunPlan ResumePlan(const RunJournalContents& journal, const std::vector<std::string>& entries,
                   const RunIdentity& fresh) {
  RunPlan resume{.cancelled = false, .to_send = NotYetServed(entries, journal.served), .run = journal.run,
                 .served_before = journal.served};
  resume.run.subject = fresh.subject;
  resume.run.mode = fresh.mode;
  resume.run.content = fresh.content;
  return resume;
}

void CloseStoppedJournal(TRunJournal* journal, const RunPlan& plan) {
  if (!journal) return;
  // Kept when a resume could use it: some were served and some not. A run
  // that served everyone (and failed after its last transaction, at the
  // closing QUIT) leaves nobody to resume for; a fresh run that served
  // nobody leaves what a new send does anyway.
  const bool all = journal->ServedHere() >= plan.to_send.size();
  const bool none_ever = journal->ServedHere() == 0 && plan.served_before.empty();
  if (!all && !none_ever) return;
  try {
    journal->Finish();
  } catch (const std::exception&) {
    // The next plan finds everyone served, or nobody, and removes it then.
  }
}

void CloseJournalAfterRun(TRunJournal* journal, const RunPlan& plan, const RunSummary& summary) {
  if (summary.EndedEarly()) return CloseStoppedJournal(journal, plan);
  if (!journal) return;
  try {
    journal->Finish();
  } catch (const std::exception&) {
    // The next plan finds everyone settled and removes it then.
  }
}

std::unique_ptr<TRunJournal> StartJournal(SendRun& run, MailDelivery& delivery, const std::string& path,
                                          const RunPlan& plan) {
  auto journal = std::make_unique<TRunJournal>(path, plan.run, plan.served_before);
  run.SetServedHook([journal = journal.get(), &delivery](const std::vector<std::string>& served) {
    try {
      journal->Served(served);
    } catch (...) {
      // The connection would otherwise stay open behind the failure.
      try {
        delivery.Disconnect();
      } catch (...) {
      }
      throw;
    }
  });
  return journal;
}

}  // namespace newsletter
