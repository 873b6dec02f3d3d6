// A send run that stopped early, seen from the window: the journal it
// leaves, the question at the next Send Now and at start, and who the
// resumed run goes to.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>

#include "lists/entries.h"
#include "newsletter/mailer.h"
#include "newsletter/progress_window.h"
#include "newsletter/run_journal.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "window_fixture.h"

using newsletter::Envelope;

namespace {

// Records the envelopes sent; Stop pressed in message stop_in ends the run
// there, as the real client's cancelled wait does.
struct RecordingMailer : newsletter::Mailer {
  std::vector<Envelope> sent;
  Envelope envelope;
  int stop_in = -1;
  bool cancelled = false;
  std::function<void()> stop;  // presses the window's Stop

  void SetSender(const std::string&, const std::string&) override {}
  void SetServer(const std::string&) override {}
  void SetTimeOut(int) override {}
  void SetSecurity(const newsletter::SmtpSecurity&) override {}
  void SetAttachments(const std::vector<std::string>&) override {}
  void SetBody(const std::vector<std::string>&) override {}
  void SetSubject(const std::string&) override {}
  void SetHtmlBody(const std::string&) override {}
  void SetListHeaders(const std::vector<std::string>&) override {}
  void SetEnvelope(const Envelope& e) override { envelope = e; }
  void Connect() override {}
  void Send() override { Record(); }
  void SendNext() override { Record(); }
  void Disconnect() override {}
  void Cancel() override { cancelled = true; }
  // Every recipient taken, or the transaction broken off by Stop.
  newsletter::TransactionReport Deliver() override {
    newsletter::TransactionReport report;
    try {
      Record();
    } catch (const std::exception& e) {
      report.end = newsletter::TransactionReport::End::Failed;
      report.failure = e.what();
      return report;
    }
    report.reached_server = true;
    report.recipients.push_back({envelope.to, newsletter::Fate::Delivered, "250 ok"});
    for (const auto& b : envelope.bcc) report.recipients.push_back({b, newsletter::Fate::Delivered, "250 ok"});
    return report;
  }
  void Record() {
    if (static_cast<int>(sent.size()) == stop_in && stop) stop();
    if (cancelled) {
      cancelled = false;
      throw platform::Exception("Operation canceled");
    }
    sent.push_back(envelope);
  }
  std::vector<std::string> Recipients() const {
    std::vector<std::string> out;
    for (const auto& e : sent) out.insert(out.end(), e.bcc.begin(), e.bcc.end());
    return out;
  }
};

// What the question box showed.
struct Asked {
  QString text, details;
  bool offers_resume = false;
};

class ResumeTest : public newsletter_test::WindowTest {
 protected:
  void SetUp() override {
    MakeList("News", {{"Return E-mail", "owner@example.org"}});
    SetFlag("\\Software\\Penwright\\Options", "Grouped", true);
    WriteSubscribers("News", Readers(12));
  }
  void Open() {
    window = NewWindow();
    ui.ComboBox2->setEditText("News");
    mailer = std::make_shared<RecordingMailer>();
    mailer->stop = [this] { ui.Progform->Button1->click(); };
    window->Send().InstallMailer(mailer);
    window->show();
    ui.Edit1->setText("Spring news");
    ui.RichEdit1->setPlainText("The tulips are out.");
  }
  // A grouped run stopped in its second message: five served of twelve.
  void StoppedRun() {
    mailer->stop_in = 1;
    ui.SendNow1->trigger();
    mailer->stop_in = -1;
    ASSERT_EQ(window->windowTitle(), "Error");
    ASSERT_EQ(mailer->sent.size(), 1u);
    mailer->sent.clear();
  }
  // Queues the answer to the next question box and records what it said.
  void Answer(int button) {
    answers.push_back([this, button](QDialog& d) {
      EXPECT_EQ(d.objectName(), "ResumeRun");
      auto& box = dynamic_cast<QMessageBox&>(d);
      asked.push_back({box.text(), box.informativeText(), box.button(QMessageBox::Yes) != nullptr});
      if (auto* yes = box.button(QMessageBox::Yes)) {
        EXPECT_EQ(yes->text(), "Resume");
      }
      return button;
    });
  }
  std::string JournalPath() const { return ListFile("News", "run.journal"); }
  static std::vector<std::string> Readers(int n, int from = 1) {
    std::vector<std::string> out;
    for (int i = from; i <= n; ++i) out.push_back("reader" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "@example.org");
    return out;
  }

  std::unique_ptr<newsletter::TForm1> window;
  std::shared_ptr<RecordingMailer> mailer;
  std::vector<Asked> asked;
};

}  // namespace

// A finished run removes its journal, and so does one stopped before it
// served anybody (a new Send Now does all a resume could); a run stopped
// later leaves it, naming the run and the subscribers it served.
TEST_F(ResumeTest, AStoppedRunLeavesItsJournalAndAFinishedOneNone) {
  Open();
  ui.SendNow1->trigger();
  EXPECT_EQ(mailer->sent.size(), 3u);
  EXPECT_FALSE(testsupport::Exists(JournalPath()));
  mailer->sent.clear();

  mailer->stop_in = 0;
  ui.SendNow1->trigger();
  EXPECT_EQ(window->windowTitle(), "Error");
  EXPECT_TRUE(mailer->sent.empty());
  EXPECT_FALSE(testsupport::Exists(JournalPath()));

  StoppedRun();
  const auto journal = newsletter::ReadRunJournal(JournalPath());
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->run.list, "News");
  EXPECT_EQ(journal->run.subject, "Spring news");
  EXPECT_EQ(journal->run.mode, "grouped");
  EXPECT_EQ(journal->run.total, 12);
  EXPECT_EQ(journal->served, Readers(5));
  EXPECT_EQ(testsupport::ReadFile(ListFile("News", "members.usr")).size(), 12u * 22);
}

// The three answers at the next Send Now.
TEST_F(ResumeTest, NextSendOffersToResumeDiscardOrCancel) {
  const struct {
    const char* answer;
    int button;
    std::vector<std::string> sent_to;
    bool journal_left;
  } cases[] = {
      {"Resume", QMessageBox::Yes, Readers(12, 6), false},
      {"Discard", QMessageBox::Discard, Readers(12), false},
      {"Cancel", QMessageBox::Cancel, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    platform::DeleteFile(JournalPath());
    asked.clear();
    Open();
    StoppedRun();
    const std::string journal_before = testsupport::ReadFile(JournalPath());
    Answer(c.button);
    ui.SendNow1->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].offers_resume);
    EXPECT_TRUE(asked[0].text.contains("\"Spring news\"")) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains("5 of 12 subscribers were served")) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].details.contains("the 7 subscribers not yet served")) << asked[0].details.toStdString();
    EXPECT_FALSE(asked[0].details.contains("changed"));
    EXPECT_EQ(mailer->Recipients(), c.sent_to);
    EXPECT_EQ(testsupport::Exists(JournalPath()), c.journal_left);
    if (c.journal_left) {
      EXPECT_EQ(testsupport::ReadFile(JournalPath()), journal_before);
    }
    EXPECT_EQ(window->Send().State(), newsletter::RunState::Idle);
    EXPECT_TRUE(window->isVisible());
  }
}

// A resumed run that stops again keeps what both runs served; the third
// run serves only the rest, and everyone got the newsletter once.
TEST_F(ResumeTest, AResumedRunThatStopsAgainKeepsWhatBothServed) {
  Open();
  StoppedRun();
  // Stopped again before its first message went: what the first run served
  // is still known.
  Answer(QMessageBox::Yes);
  mailer->stop_in = 0;
  ui.SendNow1->trigger();
  EXPECT_TRUE(mailer->sent.empty());
  ASSERT_TRUE(testsupport::Exists(JournalPath()));
  EXPECT_EQ(newsletter::ReadRunJournal(JournalPath())->served, Readers(5));

  Answer(QMessageBox::Yes);
  mailer->stop_in = 1;  // the resumed run stops in its second message too
  ui.SendNow1->trigger();
  mailer->stop_in = -1;
  std::vector<std::string> all = Readers(10, 6);
  EXPECT_EQ(mailer->Recipients(), all);
  auto journal = newsletter::ReadRunJournal(JournalPath());
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->served, Readers(10));
  EXPECT_EQ(journal->run.total, 12);
  Answer(QMessageBox::Yes);
  ui.SendNow1->trigger();
  all = Readers(12, 6);
  EXPECT_EQ(mailer->Recipients(), all);
  EXPECT_FALSE(testsupport::Exists(JournalPath()));
}

// The list as it is now decides: who joined since is served, who left is
// not, and a subscriber whose capitals changed is not served twice.
TEST_F(ResumeTest, ResumingServesTheListAsItIsNow) {
  Open();
  StoppedRun();
  std::vector<std::string> now = {"READER02@EXAMPLE.ORG", "reader07@example.org", "newcomer@example.org"};
  WriteSubscribers("News", now);
  Answer(QMessageBox::Yes);
  ui.SendNow1->trigger();
  EXPECT_EQ(mailer->Recipients(), (std::vector<std::string>{"reader07@example.org", "newcomer@example.org"}));
  EXPECT_FALSE(testsupport::Exists(JournalPath()));
}

// A changed newsletter is not resumed blindly: the question says so.
TEST_F(ResumeTest, AChangedNewsletterIsNamedInTheQuestion) {
  Open();
  StoppedRun();
  ui.RichEdit1->setPlainText("The tulips are out. PS: and the roses.");
  Answer(QMessageBox::Cancel);
  ui.SendNow1->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].details.contains("The newsletter has changed since that run started"));
  EXPECT_TRUE(mailer->sent.empty());
}

// The same words in bold are another newsletter to its readers.
TEST_F(ResumeTest, AChangeOfFormattingAloneIsNamedInTheQuestion) {
  Open();
  StoppedRun();
  ui.RichEdit1->setHtml("<p style=\"margin:0\">The tulips are <b>out</b>.</p>");
  ASSERT_EQ(ui.RichEdit1->toPlainText(), "The tulips are out.");
  Answer(QMessageBox::Cancel);
  ui.SendNow1->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].details.contains("The newsletter has changed since that run started"));
  EXPECT_TRUE(mailer->sent.empty());
}

// Everyone served, the journal's removal lost (the machine went off right
// after the last message): nothing to ask, the journal goes.
TEST_F(ResumeTest, AJournalThatServedEveryoneGoesWithoutAQuestion) {
  newsletter::TRunJournal(JournalPath(), {.list = "News", .subject = "Old", .mode = "grouped", .content = "x",
                                          .started = 1796000000, .total = 12},
                          Readers(12));
  SetOption("Default List", "News");
  Open();  // no question at start either
  EXPECT_FALSE(testsupport::Exists(JournalPath()));
  ui.SendNow1->trigger();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(mailer->Recipients(), Readers(12));
}

// A list file emptied or gone says nothing of who is left to serve: the
// journal stays as it is, at start and through a Send Now that has nobody
// to send to.
TEST_F(ResumeTest, AnEmptyOrMissingListLeavesTheJournalAlone) {
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    platform::DeleteFile(JournalPath());
    WriteSubscribers("News", Readers(12));
    SetOption("Default List", "News");
    Open();
    StoppedRun();
    window.reset();
    const std::string journal = testsupport::ReadFile(JournalPath());
    if (missing)
      platform::DeleteFile(ListFile("News", "members.usr"));
    else
      WriteSubscribers("News", {});
    asked.clear();
    Open();
    ui.SendNow1->trigger();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(mailer->Recipients().empty());
    EXPECT_EQ(testsupport::ReadFile(JournalPath()), journal);
    window.reset();
  }
}

// At start, for the selected list. Resume: the next Send Now of the same
// newsletter goes on without asking again. Cancel: it asks then.
TEST_F(ResumeTest, AtStartTheSelectedListsStoppedRunIsOffered) {
  const struct {
    const char* answer;
    int button;
    bool asked_at_send;
    std::vector<std::string> sent_to;
  } cases[] = {
      {"Resume", QMessageBox::Yes, false, Readers(12, 6)},
      {"Discard", QMessageBox::Discard, false, Readers(12)},
      {"Cancel", QMessageBox::Cancel, true, Readers(12, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    platform::DeleteFile(JournalPath());
    SetOption("Default List", "News");
    Open();
    StoppedRun();
    window.reset();
    asked.clear();
    Answer(c.button);
    Open();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains("5 of 12 subscribers were served"));
    EXPECT_TRUE(asked[0].details.contains("the 7 subscribers not yet served"));
    EXPECT_EQ(testsupport::Exists(JournalPath()), c.button != QMessageBox::Discard);
    if (c.asked_at_send) Answer(QMessageBox::Yes);
    ui.SendNow1->trigger();
    EXPECT_EQ(asked.size(), c.asked_at_send ? 2u : 1u);
    EXPECT_EQ(mailer->Recipients(), c.sent_to);
    EXPECT_FALSE(testsupport::Exists(JournalPath()));
  }
}

// A journal that cannot be read is reported with Discard and Cancel only;
// Cancel keeps it and the list as they are, Discard sends to everyone.
TEST_F(ResumeTest, ACorruptJournalIsReportedAndNeverCostsTheList) {
  const std::string damaged = "Penwright run journal 1\nlist News\nserved %zz\n";
  const std::string members = lists::EntriesText(Readers(12));
  for (const int button : {int(QMessageBox::Cancel), int(QMessageBox::Discard)}) {
    SCOPED_TRACE(button);
    testsupport::WriteFile(JournalPath(), damaged);
    asked.clear();
    SetOption("Default List", "News");
    Answer(QMessageBox::Cancel);  // at start: kept
    Open();
    Answer(button);  // at Send Now
    ui.SendNow1->trigger();
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& a : asked) {
      EXPECT_FALSE(a.offers_resume);
      EXPECT_TRUE(a.text.contains("run.journal")) << a.text.toStdString();
    }
    EXPECT_EQ(testsupport::ReadFile(ListFile("News", "members.usr")), members);
    if (button == QMessageBox::Cancel) {
      EXPECT_EQ(testsupport::ReadFile(JournalPath()), damaged);
      EXPECT_TRUE(mailer->sent.empty());
    } else {
      EXPECT_FALSE(testsupport::Exists(JournalPath()));
      EXPECT_EQ(mailer->Recipients(), Readers(12));
    }
    window.reset();
  }
}

// A run that cannot keep its journal sends nothing: otherwise a resume
// after it would serve its subscribers twice.
TEST_F(ResumeTest, ARunThatCannotWriteItsJournalSendsNothing) {
  std::filesystem::create_directories(JournalPath());  // a folder where the file goes
  Open();
  ui.SendNow1->trigger();
  EXPECT_TRUE(mailer->sent.empty());
  EXPECT_EQ(window->windowTitle(), "Error");
  EXPECT_TRUE(window->Panel(3).contains("run.journal")) << window->Panel(3).toStdString();
  EXPECT_TRUE(window->isVisible());
}
