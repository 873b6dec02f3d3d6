/*
 * Turns a stopped run's journal into a decision. Read loads the journal or catches the error text,
 * and Ask shows the ResumeRun question. PlanRun and OfferAtStart then choose the fresh plan, the
 * resume plan or nothing. They remove the journal whenever Discard is chosen or the stopped run
 * has no one left to serve.
 */
#include "newsletter/resume_offer.h"

#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

#include "ui/modal.h"

namespace newsletter {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// What the stopped run did, in the words of the question.
QString StoppedRunText(const RunJournalContents& journal) {
  // The journal keeps the start as seconds since the epoch; it is shown in local time in the
  // user's short date format.
  const QDateTime started = QDateTime::fromSecsSinceEpoch(journal.run.started).toLocalTime();
  return QString("A send run of \"%1\" to the list %2, started %3, stopped before it was done: "
                 "%4 of %5 subscribers were served.")
      .arg(Q(journal.run.subject), Q(journal.run.list), QLocale().toString(started, QLocale::ShortFormat))
      .arg(journal.served.size())
      .arg(journal.run.total);
}

int Ask(QWidget* owner, const QString& text, const QString& details, bool can_resume) {
  QMessageBox box(QMessageBox::Question, "Penwright", text,
                  (can_resume ? QMessageBox::Yes : QMessageBox::NoButton) | QMessageBox::Discard | QMessageBox::Cancel,
                  owner);
  box.setObjectName("ResumeRun");
  box.setInformativeText(details);
  if (can_resume) {
    box.button(QMessageBox::Yes)->setText("Resume");
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setDefaultButton(QMessageBox::Cancel);
  }
  // Escape and closing the box give Cancel, which both callers answer by leaving the journal as it
  // is.
  box.setEscapeButton(QMessageBox::Cancel);
  return ui::ExecModal(box);
}

// The journal, or the text of why it cannot be read.
std::optional<RunJournalContents> Read(const std::string& path, QString& failure) {
  try {
    // A failure to read arrives as an exception; its message becomes the question's text, and no
    // journal is returned.
    return ReadRunJournal(path);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    return std::nullopt;
  }
}

}  // namespace

RunPlan PlanRun(QWidget* owner, const std::string& journal_path, const std::vector<std::string>& entries,
                const RunIdentity& fresh, bool resume_chosen) {
  // Both possible plans are prepared first, so each branch below only returns one of them.
  RunPlan fresh_plan = FreshPlan(entries, fresh);
  RunPlan cancelled{.cancelled = true, .to_send = {}, .run = {}, .served_before = {}};
  QString failure;
  const auto journal = Read(journal_path, failure);
  if (!failure.isEmpty()) {
    const int answer = Ask(owner, failure,
                           QString("Discard removes it and sends to all %1 subscribers; Cancel sends nothing "
                                   "and keeps it. The list's subscribers are not touched either way.")
                               .arg(entries.size()),
                           false);
    if (answer != QMessageBox::Discard) return cancelled;
    DiscardRunJournal(journal_path);
    return fresh_plan;
  }
  if (!journal) return fresh_plan;

  // to_send holds the entries the stopped run has not yet served; the counts in the question come
  // from it and from entries.
  RunPlan resume = ResumePlan(*journal, entries, fresh);
  // Everyone on the list was served: the run was done, only the journal's
  // removal did not happen.
  if (resume.to_send.empty()) {
    DiscardRunJournal(journal_path);
    return fresh_plan;
  }
  const bool same_newsletter = journal->run.content == fresh.content;
  // A Resume answered at start is honoured without asking only when the content is the same; a
  // changed newsletter asks again with the warning below.
  if (resume_chosen && same_newsletter) return resume;

  QString details;
  if (!same_newsletter)
    details = "The newsletter has changed since that run started: Resume sends it as it is now. ";
  details += QString("Resume sends it to the %1 subscribers not yet served; Discard forgets the stopped run and "
                     "sends to all %2; Cancel sends nothing.")
                 .arg(resume.to_send.size())
                 .arg(entries.size());
  switch (Ask(owner, StoppedRunText(*journal), details, true)) {
    case QMessageBox::Yes:
      return resume;
    case QMessageBox::Discard:
      DiscardRunJournal(journal_path);
      return fresh_plan;
    // Cancel, or any other answer, sends nothing and leaves the journal in place.
    default:
      return cancelled;
  }
}

StartAnswer OfferAtStart(QWidget* owner, const std::string& journal_path, const std::vector<std::string>& entries) {
  QString failure;
  const auto journal = Read(journal_path, failure);
  if (!failure.isEmpty()) {
    if (Ask(owner, failure, "Discard removes it; Cancel keeps it until the next Send Now. The list's subscribers are "
                            "not touched either way.", false) != QMessageBox::Discard)
      return StartAnswer::Cancel;
    DiscardRunJournal(journal_path);
    return StartAnswer::Discard;
  }
  // An empty or missing list file says nothing of who is left: the journal
  // waits for the list to be back.
  if (!journal || entries.empty()) return StartAnswer::NoStoppedRun;
  // Example: 500 entries, 320 of them in the journal's served list, leave 180, the number the
  // question offers to resume.
  const size_t left = NotYetServed(entries, journal->served).size();
  if (left == 0) {
    DiscardRunJournal(journal_path);
    return StartAnswer::NoStoppedRun;
  }
  const QString details =
      QString("Resume: open the newsletter and choose Send Now, and it goes to the %1 subscribers not yet served. "
              "Discard forgets the stopped run. Cancel asks again at the next Send Now.")
          .arg(left);
  switch (Ask(owner, StoppedRunText(*journal), details, true)) {
    case QMessageBox::Yes:
      return StartAnswer::Resume;
    case QMessageBox::Discard:
      DiscardRunJournal(journal_path);
      return StartAnswer::Discard;
    default:
      return StartAnswer::Cancel;
  }
}

}  // namespace newsletter
