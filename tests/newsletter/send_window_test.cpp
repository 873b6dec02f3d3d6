#include <QApplication>
#include <QComboBox>
#include <filesystem>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QLabel>
#include <chrono>

#include "lists/subscriber_file.h"
#include "newsletter/mailer.h"
#include "newsletter/progress_window.h"
#include "newsletter/run_notice.h"
#include "support/recording_notices.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "settings/registry.h"
#include "window_fixture.h"

using newsletter::Envelope;

namespace {

// Stands in for the message and SMTP client; records every message and can
// refuse a recipient, fail, or let the test press Stop in the middle.
struct RecordingMailer : newsletter::Mailer {
  struct Sent {
    Envelope envelope;
    std::vector<std::string> body;
    std::string subject;
    std::string html;
    std::vector<std::string> list_headers;
  };
  std::vector<Sent> sent;
  std::vector<std::string> attachments;
  std::vector<std::string> body, list_headers;
  std::string subject, server, sender_name, sender_address, html;
  int timeout = 0;
  newsletter::SmtpSecurity security;
  Envelope envelope;
  bool cancelled = false;
  int reject_in_message = -1;       // message index whose first BCC is refused
  std::function<void(int)> during;  // runs inside Send of message n

  void SetSender(const std::string& n, const std::string& a) override { sender_name = n, sender_address = a; }
  void SetServer(const std::string& s) override { server = s; }
  void SetTimeOut(int s) override { timeout = s; }
  void SetSecurity(const newsletter::SmtpSecurity& s) override { security = s; }
  void SetAttachments(const std::vector<std::string>& paths) override {
    attachments.clear();
    for (const auto& p : paths) attachments.push_back(platform::ReadFileBytes(p));
  }
  void SetBody(const std::vector<std::string>& lines) override { body = lines; }
  void SetSubject(const std::string& s) override { subject = s; }
  void SetHtmlBody(const std::string& h) override { html = h; }
  void SetListHeaders(const std::vector<std::string>& lines) override { list_headers = lines; }
  void SetEnvelope(const Envelope& e) override { envelope = e; }
  void Connect() override {
    if (OnOpen) OnOpen();
  }
  void Send() override {
    Record();
    if (OnClosed) OnClosed();
  }
  // As the real client: one connection for every message until Disconnect;
  // a failure ends it.
  void SendNext() override {
    if (!open) Connect();
    open = true;
    try {
      Record();
    } catch (...) {
      Disconnect();
      throw;
    }
  }
  void Record() {
    int n = static_cast<int>(sent.size());
    if (OnSending) OnSending();
    if (during) during(n);
    if (cancelled) {
      std::string msg = "Operation canceled";
      if (OnError) OnError(msg);
      throw platform::Exception(msg);
    }
    if (n == reject_in_message) {
      bool proceed = false;
      if (OnAddressRejected) OnAddressRejected(envelope.bcc.at(0), "550 No such user", proceed);
      if (!proceed) throw platform::Exception("550 No such user");
    }
    sent.push_back({envelope, body, subject, html, list_headers});
  }
  // As the real client with refused recipients left out: the message goes
  // to the others, and the run hears who was refused.
  newsletter::TransactionReport Deliver() override {
    newsletter::TransactionReport report;
    if (!open) Connect();
    open = true;
    const int n = static_cast<int>(sent.size());
    try {
      if (OnSending) OnSending();
      if (during) during(n);
      if (cancelled) {
        std::string msg = "Operation canceled";
        if (OnError) OnError(msg);
        throw platform::Exception(msg);
      }
    } catch (const std::exception& e) {
      Disconnect();
      report.end = newsletter::TransactionReport::End::Failed;
      report.failure = e.what();
      return report;
    }
    report.reached_server = true;
    Envelope delivered{envelope.to, {}};
    report.recipients.push_back({envelope.to, newsletter::Fate::Delivered, "250 ok"});
    for (size_t i = 0; i < envelope.bcc.size(); ++i) {
      if (n == reject_in_message && i == 0) {
        bool proceed = false;
        if (OnAddressRejected) OnAddressRejected(envelope.bcc[i], "550 No such user", proceed);
        report.recipients.push_back({envelope.bcc[i], newsletter::Fate::Refused, "550 No such user"});
        continue;
      }
      delivered.bcc.push_back(envelope.bcc[i]);
      report.recipients.push_back({envelope.bcc[i], newsletter::Fate::Delivered, "250 ok"});
    }
    sent.push_back({delivered, body, subject, html, list_headers});
    return report;
  }
  void Disconnect() override {
    if (open && OnClosed) OnClosed();
    open = false;
  }
  bool open = false;
  void Cancel() override { cancelled = true; }
};

class SendTest : public newsletter_test::WindowTest {
 public:
  using WindowTest::SetFlag;
  void SetUp() override {
    MakeList("News", {{"Return E-mail", "owner@example.org"}, {"Senders Name", "Garden Club"},
                      {"Unsubscribe", "unsubscribe"}});
    SetOption("Monitor", "lists@example.org");
    SetOption("SMTP Server", "127.0.0.1:2525");
  }
  void Subscribers(const std::vector<std::string>& entries) { WriteSubscribers("News", entries); }
  void Open() {
    window = NewWindow();
    ui.ComboBox2->setEditText("News");
    mailer = std::make_shared<RecordingMailer>();
    window->Send().InstallMailer(mailer);  // the window connects its event handlers
    ui.Edit1->setText("Weekly news");  // without a subject the window asks first
    window->show();
  }
  static std::vector<std::string> Addresses(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("reader" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "@example.org");
    return out;
  }

  std::unique_ptr<newsletter::TForm1> window;
  std::shared_ptr<RecordingMailer> mailer;
  int mailer_reject = -1, stop_in = -1;
  bool missing_attachment = false;
};

const char* const kOptions = "\\Software\\Penwright\\Options";
const char* const kNews = "\\Software\\Penwright\\Mailing Lists\\News";

}  // namespace

TEST_F(SendTest, GroupedRunCountsProgressAndLeavesTheEditorAsWritten) {
  Subscribers(Addresses(12));
  SetFlag(kOptions, "Grouped", true);
  SetFlag(kNews, "Append UnSubscribe", true);
  SetFlag(kNews, "Use Signature", true);
  testsupport::WriteFile(ListFile("News", "signature.txt"), "Regards,\r\nAnn\r\n");
  Open();
  ui.Edit1->setText("Spring");
  ui.RichEdit1->setPlainText("Dear readers");
  ui.RichEdit1->document()->setModified(true);
  const QString html = ui.RichEdit1->document()->toHtml();
  std::vector<QString> progress;
  std::vector<bool> main_visible;
  mailer->during = [&](int) {
    progress.push_back(window->Panel(2));
    main_visible.push_back(window->isVisible() || !ui.Progform->isVisible());
  };

  ui.SendNow1->trigger();
  ASSERT_EQ(mailer->sent.size(), 3u);
  EXPECT_EQ(mailer->sent[0].envelope.to, "owner@example.org");
  EXPECT_EQ(mailer->sent[2].envelope,
            (Envelope{"owner@example.org", {"reader11@example.org", "reader12@example.org"}}));
  EXPECT_EQ(main_visible, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(window->Panel(2), "Progress: 12 of 12");
  EXPECT_EQ(progress[1], "Progress: 5 of 12");
  EXPECT_EQ(ui.Progform->ProgressBar1->text(), "3 of 3 messages");
  EXPECT_EQ(ui.Progform->ProgressBar1->value(), ui.Progform->ProgressBar1->maximum());
  EXPECT_EQ(mailer->sent[0].body,
            (std::vector<std::string>{"Dear readers", "Regards,", "Ann", "  ", "  ", "To remove yourself from this list!",
                                      "E-mail to:lists@example.org with \"unsubscribe\" in the subject line"}));
  EXPECT_EQ(mailer->subject, "Spring");
  EXPECT_EQ(mailer->server, "127.0.0.1:2525");
  EXPECT_EQ(mailer->sender_address, "owner@example.org");
  EXPECT_EQ(mailer->sender_name, "Garden Club");
  EXPECT_EQ(mailer->timeout, 120);
  // The run is over: main window back, editor text and its mark unchanged.
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(ui.Progform->isVisible());
  EXPECT_EQ(window->windowTitle(), "Penwright - News");
  EXPECT_EQ(ui.RichEdit1->document()->toHtml(), html);
  EXPECT_TRUE(ui.RichEdit1->document()->isModified());
  EXPECT_EQ(window->Panel(3), "Sent to 12 subscribers");
  EXPECT_TRUE(messages.empty());  // everybody got it: no summary to read

  ui.SendNow1->trigger();  // a second run appends the lines once again, not twice
  EXPECT_EQ(mailer->sent.back().body.size(), 7u);
}

TEST_F(SendTest, NotGroupedSendsOneMessageToTheReturnAddress) {
  Subscribers({"a@example.org", "no-at-sign", "c@example.org"});
  SetFlag(kOptions, "Grouped", true);
  SetFlag(kNews, "Grouped", false);  // the list's own value wins
  Open();
  window->SetPanel(2, "untouched");
  ui.SendNow1->trigger();
  ASSERT_EQ(mailer->sent.size(), 1u);
  EXPECT_EQ(mailer->sent[0].envelope, (Envelope{"owner@example.org", {"a@example.org", "c@example.org"}}));
  EXPECT_EQ(window->Panel(2), "untouched");
}

TEST_F(SendTest, FailuresEndWithTheCaptionErrorAndTheWindowBack) {
  struct Case {
    const char* name;
    std::function<void(SendTest&)> arrange;
    size_t sent;
    QString panel3;  // start of the status text
    size_t summaries;  // message boxes shown
  };
  std::vector<Case> cases = {
      {"grouped with an empty list", [](SendTest& t) { t.Subscribers({}); t.SetFlag(kOptions, "Grouped", true); }, 0,
       "Error: ", 0},
      {"Stop during the second group: the summary says who is left",
       [](SendTest& t) {
         t.Subscribers(Addresses(12));
         t.SetFlag(kOptions, "Grouped", true);
         t.stop_in = 1;
       },
       1, "Error: Operation canceled", 1},
      {"an attachment that cannot be read",
       [](SendTest& t) {
         t.Subscribers(Addresses(3));
         t.missing_attachment = true;
       },
       0, "Error: ", 0},
      {"a group size that is no number",
       [](SendTest& t) {
         t.Subscribers(Addresses(3));
         t.SetFlag(kOptions, "Grouped", true);
         settings::TRegistry reg;
         reg.OpenKey(kNews, true);
         reg.WriteString("Group Size", "five");
       },
       0, "", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SettingsSandbox fresh;  // each case its own settings
    SetOption("Path", data());
    MakeList("News", {{"Return E-mail", "owner@example.org"}});
    mailer_reject = -1, stop_in = -1, missing_attachment = false;
    messages.clear();
    c.arrange(*this);
    Open();
    mailer->reject_in_message = mailer_reject;
    int stop = stop_in;
    mailer->during = [&, stop](int n) {
      if (n == stop) ui.Progform->Button1->click();
    };
    if (missing_attachment) window->Documents().SetAttachments({data() + "/gone.pdf"});
    ui.SendNow1->trigger();
    EXPECT_EQ(mailer->sent.size(), c.sent);
    if (!c.panel3.isEmpty()) {
      EXPECT_EQ(window->windowTitle(), "Error");
      EXPECT_TRUE(window->Panel(3).startsWith(c.panel3)) << window->Panel(3).toStdString();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(ui.Progform->isVisible());
    EXPECT_EQ(messages.size(), c.summaries);
    if (missing_attachment) { EXPECT_TRUE(window->Panel(3).contains("gone.pdf")); }
  }
}

TEST_F(SendTest, WithoutAnyMailingListNothingIsSent) {
  window = NewWindow();
  settings::TRegistry reg;
  reg.DeleteKey("\\Software\\Penwright\\Mailing Lists\\News");
  window->Lists().UpdateLists();
  ASSERT_EQ(ui.ComboBox2->count(), 0);
  mailer = std::make_shared<RecordingMailer>();
  window->Send().InstallMailer(mailer);
  window->show();
  ui.SendNow1->trigger();
  EXPECT_TRUE(mailer->sent.empty());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(ui.Progform->isVisible());
  EXPECT_NE(window->windowTitle(), "Error");
}

// The client pumps the window's events while it waits, so "Send N&ow" can be
// chosen again in the middle of a run; a second run inside the first would
// send every group twice.
TEST_F(SendTest, ASendChosenDuringARunIsIgnored) {
  Subscribers(Addresses(12));
  SetFlag(kOptions, "Grouped", true);
  Open();
  std::vector<newsletter::RunState> states;
  mailer->during = [&](int n) {
    states.push_back(window->Send().State());
    if (n == 0) ui.ToolButton5->trigger();
  };
  ui.SendNow1->trigger();
  EXPECT_EQ(mailer->sent.size(), 3u);
  EXPECT_EQ(states, std::vector<newsletter::RunState>(3, newsletter::RunState::SendingGroups));
  EXPECT_EQ(window->Send().State(), newsletter::RunState::Idle);
  EXPECT_EQ(window->windowTitle(), "Penwright - News");
}

// A subscriber the watcher program added, or took away, a moment before the
// send is served as the file says, even before the window noticed.
TEST_F(SendTest, ARunGoesToTheListAsItsFileHoldsItAtTheStart) {
  Subscribers({"a@example.org", "b@example.org"});
  Open();
  lists::TSubscriberFile members(ListFile("News", "members.usr"));
  members.Add("c@example.org");
  members.Remove("a@example.org");
  ui.SendNow1->trigger();
  ASSERT_EQ(mailer->sent.size(), 1u);
  EXPECT_EQ(mailer->sent[0].envelope, (Envelope{"owner@example.org", {"b@example.org", "c@example.org"}}));
  EXPECT_EQ(window->Subscribers().Entries(), (std::vector<std::string>{"b@example.org", "c@example.org"}));
}

// A newsletter without a subject is sent only when the user says so.
TEST_F(SendTest, AnEmptySubjectAsksBeforeSending) {
  struct Case {
    const char* subject;
    int answer;  // -1: no question expected
    size_t sent;
  };
  const Case cases[] = {
      {"", QMessageBox::No, 0},
      {"", QMessageBox::Yes, 1},
      {"   ", QMessageBox::No, 0},
      {"Spring", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("subject '") + c.subject + "' answer " + std::to_string(c.answer));
    Subscribers(Addresses(2));
    Open();
    ui.Edit1->setText(c.subject);
    dialogs_shown.clear();
    if (c.answer >= 0) answers.push_back([&c](QDialog&) { return c.answer; });
    ui.SendNow1->trigger();
    EXPECT_EQ(mailer->sent.size(), c.sent);
    EXPECT_EQ(dialogs_shown, c.answer >= 0 ? std::vector<QString>{"EmptySubjectQuestion"} : std::vector<QString>{});
    EXPECT_NE(window->windowTitle(), "Error");
    EXPECT_TRUE(window->isVisible());
  }
}

// "Error" belongs to the run that failed: the next run that succeeds puts
// the list's caption back.
TEST_F(SendTest, ASuccessfulRunAfterAFailureNoLongerReadsError) {
  Subscribers(Addresses(3));
  Open();
  mailer->cancelled = true;  // the run ends in a failure
  ui.SendNow1->trigger();
  ASSERT_EQ(window->windowTitle(), "Error");
  mailer->cancelled = false;
  ui.SendNow1->trigger();
  EXPECT_EQ(mailer->sent.size(), 1u);
  EXPECT_EQ(window->windowTitle(), "Penwright - News");
}

// In groups the bar counts messages, and it also moves while one large
// message goes out (the client reports its bytes).
TEST_F(SendTest, GroupedProgressMovesWithinEachMessage) {
  Subscribers(Addresses(12));  // three messages
  SetFlag(kOptions, "Grouped", true);
  Open();
  QProgressBar* bar = ui.Progform->ProgressBar1;
  std::vector<int> values;
  std::vector<QString> texts;
  mailer->during = [&](int) {
    for (long long done : {0LL, 250'000LL, 500'000LL, 1'000'000LL}) {
      mailer->OnProgress(done, 1'000'000LL);
      values.push_back(bar->value());
    }
    texts.push_back(bar->text());
  };
  ui.SendNow1->trigger();
  ASSERT_EQ(values.size(), 12u);
  for (size_t i = 1; i < values.size(); ++i) {
    if (i % 4 != 0) {
      EXPECT_GT(values[i], values[i - 1]) << "step " << i;  // moves within a message
    } else {
      EXPECT_GE(values[i], values[i - 1]) << "step " << i;  // never back
    }
  }
  EXPECT_EQ(values.back(), bar->maximum());
  EXPECT_EQ(texts, (std::vector<QString>{"0 of 3 messages", "1 of 3 messages", "2 of 3 messages"}));
  EXPECT_EQ(bar->text(), "3 of 3 messages");
}

// A run that ends while the user looks elsewhere (the progress window
// minimised, or not the active window) is told by a desktop notice; one the
// user watched is not.
TEST_F(SendTest, ARunThatEndsUnwatchedIsToldByANotice) {
  struct Case {
    const char* what;
    bool minimise;
    bool activate;  // the progress window is the active one, else another window is
    int reject;     // message refused (-1: none)
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"minimised, sent", true, false, -1, {"Penwright: Newsletter sent to 12 subscribers"}},
      {"behind other windows, sent", false, false, -1, {"Penwright: Newsletter sent to 12 subscribers"}},
      {"minimised, one refused", true, false, 0, {"Penwright: Newsletter sent to 11 subscribers, 1 refused"}},
      {"watched", false, true, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::RecordingNotices notices;
    Subscribers(Addresses(12));
    SetFlag(kOptions, "Grouped", true);
    Open();
    mailer->reject_in_message = c.reject;
    QWidget other;  // another program's window, in front when not activating ours
    mailer->during = [&](int n) {
      if (n != 0) return;
      if (c.minimise) ui.Progform->showMinimized();
      if (c.activate) {
        ui.Progform->activateWindow();
      } else {
        other.show();
        other.activateWindow();
      }
      QApplication::processEvents();
    };
    ui.SendNow1->trigger();
    EXPECT_EQ(notices.shown(), c.notices);
  }
}

TEST(RunNotice, CountsSubscribers) {
  EXPECT_EQ(newsletter::SentNoticeText(1), "Newsletter sent to 1 subscriber");
  EXPECT_EQ(newsletter::FailedNoticeText("Error: refused"), "Newsletter not sent: Error: refused");
  newsletter::RunSummary summary;
  summary.delivered = 1234;
  summary.refused = {{"a@example.org", "550 no"}, {"b@example.org", "550 no"}};
  summary.not_tried = 2;
  EXPECT_EQ(newsletter::SentNoticeText(summary).toStdString(),
            QString("Newsletter sent to %1 subscribers, 2 refused, 2 not tried").arg(QLocale().toString(1234)).toStdString());
}

// A refused subscriber no longer stops the newsletter: the others get it,
// and the summary names the one refused with the server's words.
TEST_F(SendTest, ARefusedSubscriberIsLeftOutAndNamedInTheSummary) {
  Subscribers(Addresses(7));
  SetFlag(kOptions, "Grouped", true);
  Open();
  mailer->reject_in_message = 1;  // the first of the second group
  ui.SendNow1->trigger();
  ASSERT_EQ(mailer->sent.size(), 2u);
  EXPECT_EQ(mailer->sent[1].envelope.bcc, (std::vector<std::string>{"reader07@example.org"}));
  EXPECT_NE(window->windowTitle(), "Error");
  EXPECT_EQ(window->Panel(3), "Sent to 6 subscribers, 1 refused");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("Sent to 6 of 7 subscribers.")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("  reader06@example.org: 550 No such user")) << messages[0].toStdString();
  EXPECT_EQ(window->Send().LastSummary().refused.size(), 1u);
}

// Each subscriber their own message: To that subscriber, no blind copies.
TEST_F(SendTest, EachSubscriberGetsAMessageToThemselves) {
  Subscribers({"a@example.org", "no-address", "b@example.org"});
  SetFlag(kOptions, "Grouped", true);
  SetFlag(kNews, "Each Subscriber", true);
  Open();
  std::vector<newsletter::RunState> states;
  mailer->during = [&](int) { states.push_back(window->Send().State()); };
  ui.SendNow1->trigger();
  ASSERT_EQ(mailer->sent.size(), 2u);
  EXPECT_EQ(mailer->sent[0].envelope, (Envelope{"a@example.org", {}}));
  EXPECT_EQ(mailer->sent[1].envelope, (Envelope{"b@example.org", {}}));
  EXPECT_EQ(states, std::vector<newsletter::RunState>(2, newsletter::RunState::SendingGroups));
  EXPECT_EQ(window->Panel(2), "Progress: 3 of 3");
  EXPECT_EQ(window->Panel(3), "Sent to 2 subscribers");
}

// With a rate the progress window says when the next message goes, and
// Stop in that wait ends the run at once, politely.
TEST_F(SendTest, StopWhileWaitingForTheNextMessageEndsTheRunAtOnce) {
  Subscribers(Addresses(12));
  SetFlag(kOptions, "Grouped", true);
  {
    settings::TRegistry reg;
    reg.OpenKey(kNews, true);
    reg.WriteString("Messages Per Minute", "1");
  }
  Open();
  QString note;
  int pumped = 0;
  platform::SetMessagePump([&] {
    if (++pumped != 3) return;
    note = ui.Progform->Label2->text();
    ui.Progform->Button1->click();
  });
  const auto start = std::chrono::steady_clock::now();
  ui.SendNow1->trigger();
  platform::SetMessagePump(nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(note.startsWith("The next message goes at ")) << note.toStdString();
  EXPECT_EQ(mailer->sent.size(), 1u);
  EXPECT_FALSE(mailer->cancelled);  // no operation was under way to cancel
  EXPECT_FALSE(mailer->open);       // the run said goodbye itself
  EXPECT_EQ(window->windowTitle(), "Error");
  EXPECT_EQ(window->Panel(3), "Error: Stopped");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("7 subscribers were not tried.")) << messages[0].toStdString();
  EXPECT_EQ(ui.Progform->Label2->text(), "(If your list is large, this could take a long time)");
}
