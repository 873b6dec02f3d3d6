// The window's polling cycle over in-process mail stand-ins: log lines,
// panels, buttons and timer through every path of a cycle.
#include <gtest/gtest.h>

#include <filesystem>

#include <QTimer>
#include <QToolButton>

#include "window_fixture.h"

namespace watcher {
namespace {

using testing::TFakeReplySender;
using Texts = std::vector<std::string>;

struct CycleTest : testing::WindowFixture {
  void SetUp() override {
    BasicOptions("5");
    SetOption("POP3 Server", "pop.example.org");
    SetOption("SMTP Server", "smtp.example.org:2525");
  }
  std::string States() {
    std::string out;
    for (const char* name : {"startbutton", "stopbutton", "optionsbutton", "closebutton"}) {
      out += form->findChild<QToolButton*>(name)->isEnabled() ? "1" : "0";
    }
    return out + (form->Timer1()->isActive() ? " timer on" : " timer off");
  }
};

constexpr const char* kIdle = "1011 timer off";
constexpr const char* kWaiting = "0100 timer on";
constexpr const char* kStuck = "0100 timer off";

TEST_F(CycleTest, ACycleWithRequests) {
  AddList("news", "Join News", "Leave News");
  AddList("chat", "join chat", "leave chat", /*delete_mail=*/false);
  testsupport::WriteFile(Members("news"), "bob@x.org\r\n");
  CreateForm();
  pop->mails = {{"join news", "Ann <ann@x.org>"},
                {"Leave News", "bob@x.org"},
                {"JOIN CHAT", "carl@x.org"},
                {"Hello", "dora@x.org"}};
  form->startbuttonClick();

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
  EXPECT_EQ(pop->deleted, (std::vector<int>{0, 1}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "ann@x.org\r\n");
  EXPECT_EQ(testsupport::ReadFile(Members("chat")), "carl@x.org\r\n");
  ASSERT_EQ(smtp->sent.size(), 3u);
  EXPECT_EQ(smtp->sent[1].subject, "Subscription - news");
  EXPECT_EQ(smtp->sent[1].sender_address, "owner@news.org");
  EXPECT_EQ(smtp->sent[1].sender_name, "news owner");
  EXPECT_EQ(smtp->sent[2].subject, "Unsubscribe - news");
  EXPECT_EQ(form->PanelText(0), "Added - 2");
  EXPECT_EQ(form->PanelText(1), "Deleted - 1");
  EXPECT_EQ(form->PanelText(2), "Minutes Until Next Event: 5");
  EXPECT_EQ(form->ListNames(), QStringList({"chat", "news"}));
  EXPECT_EQ(States(), kWaiting);
  EXPECT_EQ(form->TrayIcon1().ToolTip(), "The Sifter");
  EXPECT_TRUE(error_reports.empty());
}

TEST_F(CycleTest, WithoutDeleteRequestsComeBackEveryCycle) {
  SetOption("Interval", "1");
  AddList("news", "join", "leave", /*delete_mail=*/false);
  testsupport::WriteFile(Members("news"), "bob@x.org\r\n");
  CreateForm();
  pop->mails = {{"join", "ann@x.org"}, {"leave", "bob@x.org"}};
  form->startbuttonClick();
  form->Timer1Timer();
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
  AddList("news", "Join News", "Leave News");  // appears only when a cycle finds mail
  form->startbuttonClick();
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to pop.example.org",
                               " SMT - SMTP Connection Closed", " POP - POP3 Connection Closed"}));
  EXPECT_TRUE(form->ListNames().isEmpty());
  EXPECT_EQ(pop->disconnects, 1);
  EXPECT_EQ(States(), kWaiting);
}

TEST_F(CycleTest, AMailboxFailureLeavesTheCycleAtOnce) {
  CreateForm();
  pop->fail_text = "UserName property is required";
  form->startbuttonClick();
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to pop.example.org",
                               " POP - UserName property is required"}));
  EXPECT_EQ(error_reports, (Texts{"UserName property is required"}));
  EXPECT_EQ(form->PanelText(2), "Collecting");
  EXPECT_EQ(States(), kStuck);
  EXPECT_FALSE(form->CycleRunning());
  // Only Stop and Start poll again.
  form->stopbuttonClick();
  EXPECT_EQ(States(), kIdle);
  pop->fail_text.clear();
  form->startbuttonClick();
  EXPECT_EQ(pop->reads, 2);
  EXPECT_EQ(States(), kWaiting);
}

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
    form.reset();
    std::filesystem::remove_all(ListFolder("news"));
  }
}

TEST_F(CycleTest, StopWhileTheMailboxIsRead) {
  CreateForm();
  pop->during_read = [this] { form->stopbuttonClick(); };
  form->startbuttonClick();
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to pop.example.org", " Stopped Sifting",
                               " POP - Operation has been canceled"}));
  EXPECT_EQ(error_reports, (Texts{"Operation has been canceled"}));
  EXPECT_EQ(States(), kIdle);
}

TEST_F(CycleTest, CloseWhileTheMailboxIsRead) {
  CreateForm();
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
  EXPECT_EQ(form->PanelText(0), "Added - 1");
}

TEST_F(CycleTest, MenuStartDuringACycleDoesNothing) {
  CreateForm();
  pop->during_read = [this] { form->start1Click(); };
  form->start1Click();
  EXPECT_EQ(pop->reads, 1);
  EXPECT_EQ(LogTexts(), (Texts{" Started Sifting", " POP - Connecting to pop.example.org",
                               " SMT - SMTP Connection Closed", " POP - POP3 Connection Closed"}));
  // Stop from the menu works only while the Stop button does.
  form->Stop1Click();
  EXPECT_EQ(States(), kIdle);
  form->Stop1Click();
  EXPECT_EQ(LogTexts().back(), " Stopped Sifting");
  EXPECT_EQ(LogTexts().size(), 5u);
}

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

TEST_F(CycleTest, TheLogFileHoldsThisRunsLines) {
  testsupport::WriteFile(data + "/sifter.log", "an older run\r\n");
  CreateForm();
  form->startbuttonClick();
  form->Timer1Timer();
  std::string expected;
  for (const QString& line : form->LogLines()) expected += line.toStdString() + "\r\n";
  EXPECT_EQ(testsupport::ReadFile(data + "/sifter.log"), expected);
  EXPECT_EQ(form->LogLines().size(), 4);
}

TEST_F(CycleTest, AnUnwritableLogDoesNotStopTheCountdown) {
  SetOption("Interval", "1");
  SetOption("Path", data + "/missing folder");
  CreateForm();
  form->startbuttonClick();
  form->Timer1Timer();
  form->Timer1Timer();
  EXPECT_EQ(pop->reads, 3);
  EXPECT_EQ(error_reports.size(), 1u) << "reported once, not every minute";
}

}  // namespace
}  // namespace watcher
