// The window's polling cycle over in-process mail stand-ins: log lines,
// panels, buttons and timer through every path of a cycle.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include "support/recording_notices.h"
#include "watcher/cycle_notice.h"
#include "window_fixture.h"

namespace watcher {
namespace {

using testing::TFakeReplySender;
using Texts = std::vector<std::string>;

// Every test starts from a five-minute interval and fixed server names, so log lines that echo
// those names compare word for word with the pop and smtp objects of the window fixture.
struct CycleTest : testing::WindowFixture {
  void SetUp() override {
    BasicOptions("5");
    SetOption("POP3 Server", "pop.example.org");
    SetOption("SMTP Server", "smtp.example.org:2525");
  }
  // The enabled state of Start, Stop, Options and Close as four digits in that order, then whether
  // Timer1 runs, so one string compares the whole control state.
  std::string States() {
    std::string out;
    for (const char* name : {"startbutton", "stopbutton", "optionsbutton", "closebutton"}) {
      out += form->findChild<QToolButton*>(name)->isEnabled() ? "1" : "0";
    }
    return out + (form->Timer1()->isActive() ? " timer on" : " timer off");
  }
};

// Idle: Start, Options and Close enabled, Stop disabled, no timer.
constexpr const char* kIdle = "1011 timer off";
// Waiting between cycles: only Stop enabled, and the timer running.
constexpr const char* kWaiting = "0100 timer on";

TEST_F(CycleTest, ACycleWithRequests) {
  AddList("news", "Join News", "Leave News");
  AddList("chat", "join chat", "leave chat", /*delete_mail=*/false);
  testsupport::WriteFile(Members("news"), "bob@x.org\r\n");
  CreateForm();
  // The subjects differ in case from the lists' words and ann's sender carries a display name, so
  // matching ignores case and the member stored is the bare address; "Hello" matches no list.
  pop->mails = {{"join news", "Ann <ann@x.org>"},
                {"Leave News", "bob@x.org"},
                {"JOIN CHAT", "carl@x.org"},
                {"Hello", "dora@x.org"}};
  form->startbuttonClick();

  // Each handled request opens its own SMTP connect, send and sent lines, while the deletions come
  // together after the walk and both connections close only at the end, SMTP first.
  EXPECT_EQ(LogTexts(), (Texts{
                            " Started Sifting",
                            " POP - Connecting to pop.example.org",
                            // chat comes first: lists are walked in name order
                            " ADD - carl@x.org added to list",
                            " SMT - Connecting to smtp.example.org:2525",
                            " SMT - Sending Auto Replies",
                            " SMT - Auto Replies Sent",
                            " ADD - ann@x.org added to list",
                            " SMT - Connecting to smtp.example.org:2525",
                            " SMT - Sending Auto Replies",
                            " SMT - Auto Replies Sent",
                            " DEL - bob@x.org Deleted from list",
                            " SMT - Connecting to smtp.example.org:2525",
                            " SMT - Sending Auto Replies",
                            " SMT - Auto Replies Sent",
                            " POP - Deleting Subscription Mail",
                            " POP - Deleting Subscription Mail",
                            " SMT - SMTP Connection Closed",
                            " POP - POP3 Connection Closed",
                        }));
  // Only news deletes its requests, so only indices 0 and 1, its two mails, are deleted; carl's
  // mail for chat at index 2 and "Hello" stay in the box.
  EXPECT_EQ(pop->deleted, (std::vector<int>{0, 1}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
  EXPECT_EQ(testsupport::ReadFile(Members("chat")), "carl@x.org\r\n");
  // One reply per handled request: carl's, then ann's welcome to news from the list's owner
  // settings, then bob's goodbye.
  ASSERT_EQ(smtp->sent.size(), 3u);
  EXPECT_EQ(smtp->sent[1].subject, "Subscription - news");
  EXPECT_EQ(smtp->sent[1].sender_address, "owner@news.org");
  EXPECT_EQ(smtp->sent[1].sender_name, "news owner");
  EXPECT_EQ(smtp->sent[2].subject, "Unsubscribe - news");
  // The panels count the cycle's changes: two added (carl, ann) and one deleted (bob); panel 2
  // shows the full interval of 5 because the countdown has just restarted.
  EXPECT_EQ(form->PanelText(0), "Added - 2");
  EXPECT_EQ(form->PanelText(1), "Deleted - 1");
  EXPECT_EQ(form->PanelText(2), "Minutes Until Next Event: 5");
  EXPECT_EQ(form->ListNames(), QStringList({"chat", "news"}));
  EXPECT_EQ(States(), kWaiting);
  EXPECT_EQ(form->TrayIcon1().ToolTip(), "The Sifter");
  EXPECT_TRUE(error_reports.empty());
}

// With delete off, both mails come back at the next tick; the second pass logs "already
// subscribed" and "was not subscribed" and sends nothing, so each requester is answered once and
// the panels stay at one and one.
TEST_F(CycleTest, WithoutDeleteRequestsComeBackEveryCycle) {
  SetOption("Interval", "1");
  AddList("news", "join", "leave", /*delete_mail=*/false);
  testsupport::WriteFile(Members("news"), "bob@x.org\r\n");
  CreateForm();
  pop->mails = {{"join", "ann@x.org"}, {"leave", "bob@x.org"}};
  form->startbuttonClick();
  form->Timer1Timer();
  // With a one-minute interval the tick polls, so two reads: one at Start, one at the tick.
  EXPECT_EQ(pop->reads, 2);
  EXPECT_TRUE(pop->deleted.empty());
  Texts requests;
  for (const std::string& line : LogTexts()) {
    if (line.rfind(" ADD", 0) == 0 || line.rfind(" DEL", 0) == 0) requests.push_back(line);
  }
  EXPECT_EQ(requests, (Texts{" ADD - ann@x.org added to list", " DEL - bob@x.org Deleted from list",
                             " ADD - ann@x.org already subscribed", " DEL - bob@x.org was not subscribed"}));
  Texts subjects;
  for (const TReply& r : smtp->sent) subjects.push_back(r.subject);
  EXPECT_EQ(subjects, (Texts{"Subscription - news", "Unsubscribe - news"})) << "each requester is answered once";
  EXPECT_EQ(form->PanelText(0), "Added - 1");
  EXPECT_EQ(form->PanelText(1), "Deleted - 1");
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
}

TEST_F(CycleTest, AnEmptyMailboxReadsNoList) {
  CreateForm();
  // Added after CreateForm, and the empty mailbox gives the cycle no reason to read the lists, so
  // ListNames stays empty.
  AddList("news", "Join News", "Leave News");  // appears only when a cycle finds mail
  form->startbuttonClick();
  // Even with no mail both connections are closed and logged.
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to pop.example.org",
                               " SMT - SMTP Connection Closed", " POP - POP3 Connection Closed"}));
  EXPECT_TRUE(form->ListNames().isEmpty());
  EXPECT_EQ(pop->disconnects, 1);
  EXPECT_EQ(States(), kWaiting);
}

// A poll that fails is said once, in the log and at a glance, and the next
// one comes at the next interval: a run of failures costs a line when it
// starts, when its reason changes and when the mailbox is read again.
TEST_F(CycleTest, FailedPollsKeepWatching) {
  // One minute makes every Timer1Timer call a poll, so each row of polls is exactly one poll.
  SetOption("Interval", "1");
  AddList("news", "join", "leave");
  CreateForm();
  const struct {
    const char* failure;  // "": the poll reads the mailbox
    Texts new_lines;
    const char* status;
    const char* caption;
    const char* tooltip;
  } polls[] = {
      {"[10061] Connection refused",
       {" POP - Connecting to pop.example.org", " POP - [10061] Connection refused"},
       "Poll Failed (1) - Next: 1", "The Sifter - Poll Failed", "The Sifter - poll failed: [10061] Connection refused"},
      {"[10061] Connection refused", {}, "Poll Failed (2) - Next: 1", "The Sifter - Poll Failed",
       "The Sifter - poll failed: [10061] Connection refused"},
      {"-ERR [AUTH] Authentication failed.", {" POP - -ERR [AUTH] Authentication failed."},
       "Poll Failed (3) - Next: 1", "The Sifter - Poll Failed",
       "The Sifter - poll failed: -ERR [AUTH] Authentication failed."},
      {"-ERR [AUTH] Authentication failed.", {}, "Poll Failed (4) - Next: 1", "The Sifter - Poll Failed",
       "The Sifter - poll failed: -ERR [AUTH] Authentication failed."},
      {"",
       {" POP - Mailbox read again after 4 failed polls", " ADD - ann@x.org added to list",
        " SMT - Connecting to smtp.example.org:2525", " SMT - Sending Auto Replies", " SMT - Auto Replies Sent",
        " POP - Deleting Subscription Mail", " SMT - SMTP Connection Closed", " POP - POP3 Connection Closed"},
       "Minutes Until Next Event: 1", "The Sifter", "The Sifter"},
      {"", {" POP - Connecting to pop.example.org", " SMT - SMTP Connection Closed", " POP - POP3 Connection Closed"},
       "Minutes Until Next Event: 1", "The Sifter", "The Sifter"},
  };
  // Number of log lines already checked, so each row compares only the lines its poll added; a
  // repeated reason adds none, as rows 1 and 3 show.
  size_t seen = 0;
  for (size_t i = 0; i < std::size(polls); ++i) {
    const auto& poll = polls[i];
    pop->fail_text = poll.failure;
    pop->mails.clear();
    // Only the fifth poll reaches the mailbox and finds a request; it ends the run of four
    // failures with the "read again" line instead of a connect line.
    if (i == 4) pop->mails = {{"join", "ann@x.org"}};
    if (i == 0) {
      form->startbuttonClick();
    } else {
      form->Timer1Timer();
    }
    EXPECT_EQ(pop->reads, static_cast<int>(i) + 1) << "poll " << i;
    const Texts log = LogTexts();
    // On the first poll, one is added to skip " Started Sifting", which the row does not list.
    EXPECT_EQ(Texts(log.begin() + std::min(log.size(), seen + (i == 0 ? 1 : 0)), log.end()), poll.new_lines)
        << "poll " << i;
    seen = log.size();
    EXPECT_EQ(form->PanelText(2).toStdString(), poll.status) << "poll " << i;
    EXPECT_EQ(form->windowTitle().toStdString(), poll.caption) << "poll " << i;
    EXPECT_EQ(form->TrayIcon1().ToolTip(), poll.tooltip) << "poll " << i;
    EXPECT_EQ(States(), kWaiting) << "poll " << i;
    EXPECT_FALSE(pop->Connected()) << "poll " << i << ": no connection is held between polls";
  }
  // Four hang-ups, one per failed poll.
  EXPECT_EQ(pop->hangups, 4);
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
  EXPECT_TRUE(error_reports.empty()) << "a failed poll never waits for a dialog to be closed";

  // Stop ends the run of failures on screen; Start begins a new one, whose
  // first failure is news again.
  pop->fail_text = "[10061] Connection refused";
  // A fresh failure begins a new run; Stop then restores the idle panel, caption and tooltip, and
  // the next Start's failure is logged again and counted as 1.
  form->Timer1Timer();
  form->stopbuttonClick();
  EXPECT_EQ(States(), kIdle);
  EXPECT_EQ(form->PanelText(2).toStdString(), "Currently Idle");
  EXPECT_EQ(form->windowTitle().toStdString(), "The Sifter");
  EXPECT_EQ(form->TrayIcon1().ToolTip(), "The Sifter (inactive)");
  form->startbuttonClick();
  EXPECT_EQ(LogTexts().back(), " POP - [10061] Connection refused");
  EXPECT_EQ(form->PanelText(2).toStdString(), "Poll Failed (1) - Next: 1");
}

// How the reply sender ends, whether the list key keeps its Delete value, and the log expected
// between the POP connect line and the closing lines.
struct WalkFailure {
  const char* what;
  TFakeReplySender::Outcome outcome;
  bool reply_file;
  bool delete_flag;
  Texts between;  // log lines between the connect line and the closing lines
};

TEST_F(CycleTest, FailuresDuringTheWalk) {
  using O = TFakeReplySender::Outcome;
  const WalkFailure cases[] = {
      {"server not reached", O::ErrorEvent, true, true,
       {" ADD - ann@x.org added to list", " SMT - Connecting to smtp.example.org:2525",
        " SMTP - [10061] Connection refused"}},
      {"recipient refused", O::Rejected, true, true,
       {" ADD - ann@x.org added to list", " SMT - Connecting to smtp.example.org:2525",
        " SMT - Sending Auto Replies", " SMTP - ann@x.org Rejected", " ERR - Unknown Error Received"}},
      {"command refused", O::Refused, true, true,
       {" ADD - ann@x.org added to list", " SMT - Connecting to smtp.example.org:2525",
        " SMT - Sending Auto Replies", " ERR - Unknown Error Received"}},
      {"list key without Delete", O::Sent, true, false, {" ERR - Unknown Error Received"}},
  };
  // Every case ends the walk at the first request: bob's never appears in the log, and no case
  // raises a dialog.
  for (const WalkFailure& c : cases) {
    AddList("news", "join", "leave");
    if (!c.delete_flag) {
      settings::TRegistry reg;
      reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\news", false);
      reg.DeleteValue("Delete");
    }
    CreateForm();
    smtp->outcome = c.outcome;
    pop->mails = {{"join", "ann@x.org"}, {"join", "bob@x.org"}};
    form->startbuttonClick();
    Texts expected{" Started Sifting", " POP - Connecting to pop.example.org"};
    expected.insert(expected.end(), c.between.begin(), c.between.end());
    if (c.delete_flag) expected.push_back(" POP - Deleting Subscription Mail");  // the first request's mark
    expected.push_back(" SMT - SMTP Connection Closed");
    expected.push_back(" POP - POP3 Connection Closed");
    EXPECT_EQ(LogTexts(), expected) << c.what;
    EXPECT_EQ(States(), kWaiting) << c.what;
    EXPECT_TRUE(error_reports.empty()) << c.what;
    // Dropping the form and the list folder lets the next case start from a new list with no
    // members file.
    form.reset();
    std::filesystem::remove_all(ListFolder("news"));
  }
}

TEST_F(CycleTest, StopWhileTheMailboxIsRead) {
  CreateForm();
  // Stop pressed during the read: " Stopped Sifting" is logged before the cancellation line, and
  // the cancelled poll does not start a run of failures.
  pop->during_read = [this] { form->stopbuttonClick(); };
  form->startbuttonClick();
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to pop.example.org", " Stopped Sifting",
                               " POP - Operation has been canceled"}));
  EXPECT_TRUE(error_reports.empty()) << "the user's own Stop needs no dialog";
  EXPECT_EQ(States(), kIdle);
  EXPECT_EQ(form->PanelText(2).toStdString(), "Currently Idle");
  EXPECT_FALSE(form->PollFailures().Failing()) << "a cancelled poll is no failure of the mailbox";
}

TEST_F(CycleTest, CloseWhileTheMailboxIsRead) {
  CreateForm();
  // Close during the read cancels it once and ends the application, without an error dialog.
  pop->during_read = [this] { form->Close1Click(); };
  form->startbuttonClick();
  EXPECT_TRUE(ended);
  EXPECT_EQ(pop->cancels, 1);
  EXPECT_TRUE(error_reports.empty()) << "the user asked to close: the cancelled poll is no error";
}

TEST_F(CycleTest, StopWhileARequestIsHandledEndsTheCycleAfterIt) {
  AddList("news", "join", "leave");
  CreateForm();
  pop->mails = {{"join", "ann@x.org"}, {"join", "bob@x.org"}};
  // Stop comes while the first reply is being sent (sent is still empty); the cycle finishes ann's
  // reply and mail deletion, then ends before bob's request.
  smtp->during_send = [this] {
    if (smtp->sent.empty()) form->stopbuttonClick();
  };
  form->startbuttonClick();
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to pop.example.org",
                               " ADD - ann@x.org added to list", " SMT - Connecting to smtp.example.org:2525",
                               " Stopped Sifting", " SMT - Sending Auto Replies", " SMT - Auto Replies Sent",
                               " POP - Deleting Subscription Mail", " SMT - SMTP Connection Closed",
                               " POP - POP3 Connection Closed"}));
  EXPECT_EQ(pop->cancels, 0) << "nothing waited on the mailbox; its connection carries the marks";
  EXPECT_EQ(pop->deleted, (std::vector<int>{0}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
  EXPECT_EQ(States(), kIdle);
  // Only ann was added; bob's request was never reached, so only mail 0 was deleted.
  EXPECT_EQ(form->PanelText(0), "Added - 1");
}

TEST_F(CycleTest, MenuStartDuringACycleDoesNothing) {
  CreateForm();
  // Start from the menu inside the read is ignored: reads stays 1 and no second " Started Sifting"
  // appears.
  pop->during_read = [this] { form->start1Click(); };
  form->start1Click();
  EXPECT_EQ(pop->reads, 1);
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to pop.example.org",
                               " SMT - SMTP Connection Closed", " POP - POP3 Connection Closed"}));
  // Stop from the menu works only while the Stop button does.
  form->Stop1Click();
  EXPECT_EQ(States(), kIdle);
  // Stop is now disabled, so this second menu Stop adds nothing and the log stays at five lines.
  form->Stop1Click();
  EXPECT_EQ(LogTexts().back(), " Stopped Sifting");
  EXPECT_EQ(LogTexts().size(), 5u);
}

// Traced: interval 2 with one tick leaves 1; a second tick reaches 0, polls and restarts at 2,
// giving two reads; interval 1 polls at every tick, so three ticks make four reads; interval 0
// counts 0, -1, -2, -3 and never polls again.
TEST_F(CycleTest, TheCountdown) {
  struct Case {
    const char* interval;
    int ticks;
    int reads;
    const char* panel;
  } cases[] = {
      {"2", 1, 1, "Minutes Until Next Event: 1"},
      {"2", 2, 2, "Minutes Until Next Event: 2"},
      {"1", 3, 4, "Minutes Until Next Event: 1"},
      // Zero polls once at Start: the countdown passes 0 without meeting it.
      {"0", 3, 1, "Minutes Until Next Event: -3"},
  };
  for (const Case& c : cases) {
    SetOption("Interval", c.interval);
    CreateForm();
    form->startbuttonClick();
    for (int i = 0; i < c.ticks; ++i) form->Timer1Timer();
    EXPECT_EQ(pop->reads, c.reads) << c.interval << " x" << c.ticks;
    EXPECT_EQ(form->PanelText(2), c.panel) << c.interval << " x" << c.ticks;
    form.reset();
  }
}

// The file's lines are the screen's, each with the date in front.
void ExpectFileLinesAreDatedScreenLines(const std::vector<std::string>& file_lines, const QStringList& screen) {
  // Sizes must match before indexing; the ASSERT returns from the helper at once when they differ.
  ASSERT_EQ(file_lines.size(), static_cast<size_t>(screen.size()));
  // The first 11 characters must be a "YYYY-MM-DD " date with its space; the rest must equal the
  // screen line, which starts with the time.
  const QRegularExpression dated("^\\d{4}-\\d\\d-\\d\\d $");
  for (size_t i = 0; i < file_lines.size(); ++i) {
    const QString line = QString::fromStdString(file_lines[i]);
    EXPECT_TRUE(dated.match(line.left(11)).hasMatch()) << file_lines[i];
    EXPECT_EQ(line.mid(11), screen[static_cast<int>(i)]);
  }
}

// Splits at each CRLF; a last line without one gets "<no line end>" added, so it can never equal a
// screen line.
std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = testsupport::ReadFile(path);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no line end>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Two forms, each a Start plus one tick that does not poll at the five-minute interval, append
// four lines each after the older line, which stays first.
TEST_F(CycleTest, TheLogFileKeepsEveryRun) {
  testsupport::WriteFile(data + "/sifter.log", "an older run\r\n");
  QStringList screens;
  for (int run = 0; run < 2; ++run) {
    CreateForm();
    form->startbuttonClick();
    form->Timer1Timer();
    screens += form->LogLines();
    form.reset();
  }
  std::vector<std::string> lines = FileLines(data + "/sifter.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "an older run");
  lines.erase(lines.begin());
  ExpectFileLinesAreDatedScreenLines(lines, screens);
  EXPECT_EQ(screens.size(), 8);
}

TEST_F(CycleTest, CloseRightAfterARequestKeepsItsLines) {
  AddList("news", "join", "leave");
  CreateForm();
  pop->mails = {{"join", "ann@x.org"}};
  // Close while ann's reply is sent: the request in hand is still finished, and every screen line
  // up to the end is already in the file, dated.
  smtp->during_send = [this] { form->Close1Click(); };
  form->startbuttonClick();
  ASSERT_TRUE(ended);
  ExpectFileLinesAreDatedScreenLines(FileLines(data + "/sifter.log"), form->LogLines());
  EXPECT_EQ(LogTexts()[2], " ADD - ann@x.org added to list");
  EXPECT_EQ(pop->deleted, (std::vector<int>{0})) << "the request in hand is finished, its mail deleted";
}

TEST_F(CycleTest, TheLogFileMovesAsideAtItsSizeLimit) {
  // Ten bytes under 5 MiB, so the first dated line passes the limit: this log replaces the old
  // sifter.log.1 and the new file holds only this run's lines.
  const std::string full(5 * 1024 * 1024 - 10, 'x');
  testsupport::WriteFile(data + "/sifter.log", full);
  testsupport::WriteFile(data + "/sifter.log.1", "the oldest lines\r\n");
  CreateForm();
  form->startbuttonClick();
  EXPECT_EQ(testsupport::ReadFile(data + "/sifter.log.1"), full);
  ExpectFileLinesAreDatedScreenLines(FileLines(data + "/sifter.log"), form->LogLines());
}

TEST_F(CycleTest, AnUnwritableLogDoesNotStopTheCountdown) {
  SetOption("Interval", "1");
  // The folder does not exist, so the log file cannot be written.
  SetOption("Path", data + "/missing folder");
  CreateForm();
  form->startbuttonClick();
  form->Timer1Timer();
  form->Timer1Timer();
  // Start and two one-minute ticks all still poll.
  EXPECT_EQ(pop->reads, 3);
  EXPECT_TRUE(error_reports.empty()) << "no dialog holds up a cycle";
  int said = 0;
  for (const std::string& line : LogTexts()) said += line.rfind(" ERR - Cannot write file", 0) == 0;
  EXPECT_EQ(said, 1) << "said once, not every minute";
}

}  // namespace
}  // namespace watcher

namespace watcher {
namespace {

// A cycle that changed the lists tells a user whose window is in the tray,
// minimised or behind others; a cycle without changes, or one the user
// watches, tells nothing.
TEST_F(CycleTest, ACycleThatChangedTheListsIsToldWhenTheWindowIsNotWatched) {
  // A cycle's mails, how the window is shown before it, and the notices expected.
  struct Case {
    const char* what;
    std::vector<TRequestMail> mails;
    std::function<void(TForm1&)> look;
    Texts notices;
  };
  const std::vector<Case> cases = {
      {"in the tray", {{"join", "ann@x.org"}, {"leave", "bob@x.org"}}, [](TForm1& f) {
         f.show();
         f.traybuttonClick();
       },
       {"The Sifter: 1 subscribed, 1 unsubscribed"}},
      {"minimised", {{"join", "ann@x.org"}}, [](TForm1& f) { f.showMinimized(); }, {"The Sifter: 1 subscribed"}},
      {"in the tray, nothing changed", {{"leave", "nobody@x.org"}, {"Hello", "dora@x.org"}}, [](TForm1& f) {
         f.show();
         f.traybuttonClick();
       },
       {}},
      {"watched",
       {{"join", "ann@x.org"}},
       [](TForm1& f) {
         f.show();
         f.activateWindow();
         QApplication::processEvents();
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::RecordingNotices notices;
    AddList("news", "join", "leave");
    testsupport::WriteFile(Members("news"), "bob@x.org\r\n");
    CreateForm();
    c.look(*form);
    QApplication::processEvents();
    // The "watched" case holds only when the form really has focus, so that is checked first.
    if (std::string(c.what) == "watched") {
      ASSERT_TRUE(form->isActiveWindow());
    }
    // The "nothing changed" mails are a leave from a non-member and an unmatched mail, so both
    // counts are zero and no notice is shown.
    pop->mails = c.mails;
    form->startbuttonClick();
    EXPECT_EQ(notices.shown(), c.notices);
    form.reset();
  }
}

// Counts are subscribed then unsubscribed; each nonzero one gives a phrase, joined by ", ", and
// two zeros give the empty text.
TEST(CycleNotice, SaysWhatChangedAndNothingForNoChange) {
  const std::pair<std::pair<int, int>, std::string> cases[] = {
      {{0, 0}, ""}, {{2, 0}, "2 subscribed"}, {{0, 1}, "1 unsubscribed"}, {{3, 4}, "3 subscribed, 4 unsubscribed"}};
  for (const auto& [counts, text] : cases) EXPECT_EQ(CycleNoticeText(counts.first, counts.second), text);
}

}  // namespace
}  // namespace watcher

namespace watcher {
namespace {

// Where the desktop has no notification service, the notice is a message at
// the tray icon, which only an icon in the tray can show.
TEST_F(CycleTest, WithoutANotificationServiceTheTrayIconSaysIt) {
  CreateForm();
  form->show();
  // The icon is not yet in the tray, so ShowTrayMessage refuses; after traybuttonClick it shows
  // the message, recorded as title and text joined by ": ".
  EXPECT_FALSE(form->ShowTrayMessage({"The Sifter", "1 subscribed", false}));
  form->traybuttonClick();
  EXPECT_TRUE(form->ShowTrayMessage({"The Sifter", "1 subscribed", false}));
  EXPECT_EQ(tray.calls.back(), "message The Sifter: 1 subscribed");
}

}  // namespace
}  // namespace watcher
