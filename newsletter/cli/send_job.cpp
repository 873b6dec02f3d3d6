/*
 * Carries out one penwright-send command without a window. Send reads the program and list
 * settings and builds the document from a saved newsletter or a body file. It composes the
 * newsletter and loads it into the mailer, then either sends a test to the return address or plans
 * a run against the list's journal and drives a SendRun, with progress shown on the output. Run
 * wraps Send and turns any exception into one error line and the not-done status. Stop may come
 * from the signal notifier at any time: before the run exists it is recorded in stop_asked_, and
 * during the run it reaches run_.
 */
#include "newsletter/cli/send_job.h"

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QStringDecoder>
#include <QTime>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "lists/subscriber_file.h"
#include "newsletter/cli/progress_output.h"
#include "newsletter/editor_document.h"
#include "newsletter/mailer.h"
#include "newsletter/newsletter_content.h"
#include "newsletter/newsletter_store.h"
#include "newsletter/run_journal.h"
#include "newsletter/run_plan.h"
#include "newsletter/run_summary.h"
#include "newsletter/send_run.h"
#include "newsletter/window_settings.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/string_list.h"
#include "platform/text.h"
#include "settings/data_layout.h"

namespace newsletter::cli {

namespace {

// A failure that ends the program before or outside the run; the text is
// the whole message.
class ENotStarted : public platform::Exception {
 public:
  using Exception::Exception;
};

// The explicit length makes the whole byte string convert, embedded NULs included.
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The list's header.txt in front of the text, as the window puts it in the
// editor when the list is selected and the user writes below it.
void PrependHeader(QTextDocument& document, const std::vector<std::string>& header) {
  // Without header lines nothing is inserted. Otherwise the lines go at the start, joined by line
  // breaks, and insertBlock starts a new paragraph so the body's first line stays separate.
  if (header.empty()) return;
  QStringList lines;
  for (const std::string& line : header) lines << FromUtf8(line);
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::Start);
  // A default character format, so the inserted header does not take on the formatting of the
  // body's first character.
  cursor.setCharFormat(QTextCharFormat());
  cursor.insertText(lines.join('\n'));
  cursor.insertBlock();
}

// A --body file: UTF-8 text, or HTML by its name. Anything else would go out
// garbled to the whole list, so it is refused before anything is sent.
void LoadBodyFile(QTextDocument& document, const std::string& path) {
  std::string bytes = platform::ReadFileBytes(path);
  // The whole file is decoded in one call, so hasError tells whether any byte sequence in it was
  // invalid UTF-8.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (utf8.hasError())
    throw ENotStarted("The body file \"" + path + "\" is not UTF-8 text; save it as UTF-8 and try again.");
  if (IsHtmlBodyFile(path)) {
    document.setHtml(text);
  } else {
    // CR LF is replaced first and lone CRs after, so both Windows and old Mac line ends become one
    // LF each, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    document.setPlainText(text);
  }
}

// The body lines as the window's documents give them.
std::vector<std::string> BodyLines(const QTextDocument& document) {
  // An empty document gives no lines rather than one empty line. Otherwise the text is split at
  // the line breaks that toPlainText puts between paragraphs.
  const QString text = document.toPlainText();
  std::vector<std::string> lines;
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

// Example: 300 served of 1,000 with 700 left reads "... 300 of 1,000 subscribers were served, 700
// are left."
std::string StoppedRunText(const RunJournalContents& journal, size_t left) {
  return "A send run of \"" + journal.run.subject + "\" to the list " + journal.run.list +
         " stopped before it was done: " + Grouped(static_cast<long long>(journal.served.size())) + " of " +
         Grouped(journal.run.total) + " subscribers were served, " + Grouped(static_cast<long long>(left)) +
         " are left.";
}

// Settles a stopped run's journal as the command says.
RunPlan Plan(const std::string& journal_path, const std::vector<std::string>& entries, const RunIdentity& fresh,
             JournalChoice choice, const std::string& list, std::ostream& out) {
  // An unreadable journal stops the program unless the choice is Discard. No journal gives a fresh
  // plan, or an error with Resume. A journal whose subscribers were all served is removed.
  // Otherwise Resume continues the run, Discard removes the journal and starts fresh, and None
  // refuses with both ways out explained.
  std::optional<RunJournalContents> journal;
  try {
    journal = ReadRunJournal(journal_path);
  } catch (const std::exception& e) {
    if (choice != JournalChoice::Discard)
      throw ENotStarted(std::string(e.what()) + "\n--discard-journal removes it and sends to all " +
                        Grouped(static_cast<long long>(entries.size())) + " subscribers.");
    // With --discard-journal, the unreadable journal is removed and every subscriber is sent to.
    DiscardRunJournal(journal_path);
    return FreshPlan(entries, fresh);
  }
  if (!journal) {
    // Sending to everybody instead could serve them twice: the run may
    // have finished and removed its journal.
    if (choice == JournalChoice::Resume)
      throw ENotStarted("There is no stopped send run of the list " + list + " to resume.");
    return FreshPlan(entries, fresh);
  }
  // ResumePlan is built whatever the choice, because its count of subscribers left decides the
  // case and appears in the messages below.
  RunPlan resume = ResumePlan(*journal, entries, fresh);
  if (resume.to_send.empty()) {
    // The stopped run served everyone; only its journal was left.
    DiscardRunJournal(journal_path);
    // cancelled makes Send report that nothing is left and return kAllServed without sending.
    if (choice == JournalChoice::Resume) return RunPlan{.cancelled = true, .to_send = {}, .run = {}, .served_before = {}};
    return FreshPlan(entries, fresh);
  }
  switch (choice) {
    case JournalChoice::Resume:
      // Compares the content recorded when the stopped run began with the content composed now; a
      // difference only prints a note.
      if (journal->run.content != fresh.content)
        out << "The newsletter has changed since the stopped run started: it goes out as it is now." << std::endl;
      return resume;
    case JournalChoice::Discard:
      // A journal that cannot be removed stops the program before anything is sent.
      if (!DiscardRunJournal(journal_path)) throw ENotStarted("The journal " + journal_path + " cannot be removed.");
      return FreshPlan(entries, fresh);
    case JournalChoice::None:
      break;
  }
  // Reached only with JournalChoice::None while subscribers are left.
  throw ENotStarted(StoppedRunText(*journal, resume.to_send.size()) + "\n--resume sends to the " +
                    Grouped(static_cast<long long>(resume.to_send.size())) +
                    " subscribers not yet served; --discard-journal forgets that run and sends to all " +
                    Grouped(static_cast<long long>(entries.size())) + ".");
}

}  // namespace

// Every exception, ENotStarted included, becomes one line on the error stream, and the job returns
// kNotDone.
int SendJob::Run(const SendCommand& command) {
  try {
    return Send(command);
  } catch (const std::exception& e) {
    err_ << "penwright-send: " << e.what() << std::endl;
  } catch (...) {
    err_ << "penwright-send: unexpected failure" << std::endl;
  }
  return kNotDone;
}

void SendJob::Stop() {
  // Set first, so a Stop that comes before Send has set run_ is still applied when the run starts.
  stop_asked_ = true;
  if (!run_) return;
  // Read before calling Stop, so the choice below depends on the state the run was in when the
  // stop came.
  const bool waiting = run_->Waiting();
  run_->Stop();
  // During a wait no operation is under way: the run ends the connection
  // itself, with QUIT.
  if (!waiting) mailer_.Cancel();
}

int SendJob::Send(const SendCommand& command) {
  // The program options come first, then the list's own values are read into the same settings.
  // use_header tells whether the list's header file goes in front of a --body text.
  WindowSettings settings;
  ReadProgramOptions(settings);
  const std::optional<std::string> found = FindList(command.list);
  if (!found) throw ENotStarted("There is no mailing list called \"" + command.list + "\".");
  const std::string list = *found;
  const bool use_header = ReadListValues(list, settings);

  SendOptions options = ReadSendOptions(list);
  // A mode given on the command line overrides the list's setting: Single clears both flags.
  if (command.mode) {
    options.each_subscriber = *command.mode == SendMode::EachSubscriber;
    options.grouped = *command.mode == SendMode::Grouped;
  }
  const std::vector<std::string> signature = SignatureLines(settings.data_folder, list, options.use_signature);

  QTextDocument document;
  std::vector<std::string> attachments;
  std::string subject;
  if (!command.newsletter.empty()) {
    NewsletterStore store(settings.data_folder, list);
    const std::vector<std::string> saved = store.ListSaved();
    // Saved names are matched ignoring ASCII case. From here on the stored spelling is used,
    // including as the default subject.
    const auto it = std::find_if(saved.begin(), saved.end(),
                                 [&](const std::string& d) { return platform::SameTextAscii(d, command.newsletter); });
    if (it == saved.end())
      throw ENotStarted("The list " + list + " has no saved newsletter called \"" + command.newsletter + "\".");
    // A saved newsletter is the editor's whole text: its header came with it.
    const NewsletterStore::Opened opened = store.Open(*it);
    LoadDocumentBytes(document, opened.body);
    attachments = opened.attachments;
    subject = command.subject.value_or(*it);
  } else {
    LoadBodyFile(document, command.body_file);
    const std::string header_path = datafolder::HeaderFile(settings.data_folder, list);
    // The header is added only for a --body text, only when the list uses one, and only when its
    // file exists.
    if (use_header && platform::FileExists(header_path))
      PrependHeader(document, platform::TStringList::SplitLines(platform::ReadFileBytes(header_path)));
    subject = command.subject.value_or("");
  }
  // Absolute, so a resumed run started elsewhere names the same files.
  for (const std::string& path : command.attachments)
    attachments.push_back(std::filesystem::absolute(path).lexically_normal().string());

  // BodyLines is taken after the header has been added, so the plain lines include it.
  const NewsletterContent content =
      ComposeNewsletter(document, BodyLines(document), subject, attachments, signature, settings, list);
  mailer_.SetSender(settings.sender_name, settings.sender_address);
  mailer_.SetServer(settings.smtp_server);
  mailer_.SetSecurity(settings.smtp_security);
  LoadContent(mailer_, content);  // an unreadable attachment ends it here
  mailer_.SetTimeOut(kDefaultSmtpTimeoutSeconds);

  ProgressOutput progress(out_, terminal_);
  // Mailer errors go through Note, which ends a bar line first so the error does not land in the
  // middle of it.
  mailer_.OnError = [&](const std::string& text) { progress.Note("Error: " + text); };

  // A test reads neither the subscriber file nor the journal; it returns before either.
  if (command.test) {
    const std::string to = platform::TrimBlanks(settings.sender_address);
    if (to.empty()) throw ENotStarted("The list " + list + " has no return address to send a test to.");
    SendToReturnAddress(mailer_, to);
    out_ << "Test sent to " << to << std::endl;
    return kAllServed;
  }

  const lists::Entries entries = lists::TSubscriberFile(datafolder::MembersFile(settings.data_folder, list)).Read();
  const std::string journal_path = datafolder::RunJournal(settings.data_folder, list);
  // A run with nobody to serve keeps no journal and leaves a stopped run's
  // alone (the list file may be back tomorrow).
  const bool journalled = !entries.empty();
  // With no subscribers, the plan is a fresh one with an empty identity, and no journal is read or
  // written.
  RunPlan plan = FreshPlan(entries, {});
  if (journalled) {
    plan = Plan(journal_path, entries, FreshRunIdentity(list, content, options.Mode(), entries.size()), command.journal,
                list, out_);
    if (plan.cancelled) {
      out_ << "Every subscriber of the stopped run was served already; nothing is left to send." << std::endl;
      return kAllServed;
    }
  }

  SendRun run(plan.to_send);
  std::unique_ptr<TRunJournal> journal;
  // Forget clears run_ however Send is left, so a later Stop never reaches this local run after it
  // is gone.
  struct Forget {
    SendRun*& run;
    ~Forget() { run = nullptr; }
  } forget{run_};
  try {
    if (journalled) journal = StartJournal(run, mailer_, journal_path, plan);
    run.SetProgressHook([&](const RunProgress& p) { progress.Show(p); });
    run.SetWaitHook([&](int ms, const std::string& why) {
      // A zero wait prints nothing. Otherwise the note gives the clock time when sending resumes:
      // a 90000 ms wait at 10:00:00 shows 10:01:30.
      if (ms == 0) return;
      const std::string when = QTime::currentTime().addMSecs(ms).toString("HH:mm:ss").toStdString();
      progress.Note(WaitNote(when, why));
    });
    // run_ is set only once the journal and hooks are in place. A Stop that came earlier was
    // recorded in stop_asked_ and is applied on the next line.
    run_ = &run;
    if (stop_asked_) run.Stop();
    const RunSummary summary =
        run.Run(mailer_, options.Mode(), settings.sender_address, options.group_size, options.messages_per_minute);
    progress.End();
    // The bar line is ended before the journal is closed and the result lines are written.
    CloseJournalAfterRun(journal.get(), plan, summary);
    const bool ended_early = summary.EndedEarly();
    // A run that ended early reports its reason on the error stream; otherwise the status line
    // goes to the output.
    if (ended_early)
      err_ << "Error: " << summary.EndReason() << std::endl;
    else
      out_ << StatusText(summary) << std::endl;
    if (NeedsSummary(summary)) out_ << SummaryText(summary) << std::flush;
    // An early end gives kNotDone; a run whose summary is needed gives kSomeRefused; otherwise the
    // result is kAllServed.
    if (ended_early) return kNotDone;
    return NeedsSummary(summary) ? kSomeRefused : kAllServed;
  } catch (...) {
    progress.End();
    CloseStoppedJournal(journal.get(), plan);
    throw;
  }
}

}  // namespace newsletter::cli
