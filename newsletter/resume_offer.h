// The question a stopped send run leaves behind: when the list's folder
// holds the journal of a run that did not finish, penwright asks at start
// (for the selected list) and at the next Send Now whether to resume it for
// the subscribers not yet served, to discard it, or to leave it for now.
// The box is "ResumeRun" and goes through the ui modal hook; its answers
// are QMessageBox::Yes ("Resume"), Discard and Cancel.
#pragma once

#include <string>
#include <vector>

#include "newsletter/run_journal.h"
#include "newsletter/run_plan.h"

class QWidget;

namespace newsletter {

// At Send Now. Without a journal: the fresh run over all entries. With one
// that still has subscribers to serve: Resume sends to those (the journal
// keeps the stopped run's start, total and served entries), Discard removes
// it and sends to all, Cancel sends nothing. When resume_chosen (Resume was
// answered at start) and the newsletter is the one the stopped run sent, it
// resumes without asking again. A journal that served everyone on the list
// is removed without a question (callers with no entries at all leave the
// journal alone instead). A journal that cannot be read is shown
// with Discard (send to all) or Cancel; the list's files are never touched.
RunPlan PlanRun(QWidget* owner, const std::string& journal_path, const std::vector<std::string>& entries,
                const RunIdentity& fresh, bool resume_chosen);

enum class StartAnswer { NoStoppedRun, Resume, Discard, Cancel };
// At start, for the selected list: the same question, Resume meaning that
// the next Send Now of the list resumes the run. With no entries given (an
// empty or missing list file) the journal is left as it is, unasked.
StartAnswer OfferAtStart(QWidget* owner, const std::string& journal_path, const std::vector<std::string>& entries);

}  // namespace newsletter
