// A run stopped in the window and resumed, against a real SMTP server
// (aiosmtpd on loopback): the envelopes the server stored name every
// subscriber once over both runs.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <map>

#include "newsletter/mailer.h"
#include "newsletter/progress_window.h"
#include "support/mail_servers.h"
#include "window_fixture.h"

namespace {

class ResumeInteropTest : public newsletter_test::WindowTest {
 protected:
  void SetUp() override {
    MakeList("News", {{"Return E-mail", "owner@example.org"}, {"Senders Name", "Garden Club"}});
    SetOption("SMTP Server", sink.address());
  }
  void Open() {
    window = NewWindow();
    ui.ComboBox2->setEditText("News");
    window->show();
    ui.Edit1->setText("Spring news");
    ui.RichEdit1->setPlainText("Dear readers,\nthe tulips are out.");
  }
  // Presses Stop as message n of the coming run starts.
  void StopIn(int n) {
    auto previous = window->Send().CurrentMailer()->OnSending;
    auto count = std::make_shared<int>(0);
    window->Send().CurrentMailer()->OnSending = [this, previous, n, count] {
      if (previous) previous();
      if ((*count)++ == n) ui.Progform->Button1->click();
    };
  }
  std::map<std::string, int> Copies(size_t deliveries) const {
    std::map<std::string, int> copies;
    for (const auto& d : sink.WaitForDeliveries(deliveries))
      for (const auto& r : d.rcpt_to) copies[r]++;
    return copies;
  }
  static std::vector<std::string> Readers(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("reader" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "@example.org");
    return out;
  }

  testsupport::SmtpSink sink;
  std::unique_ptr<newsletter::TForm1> window;
};

const char* const kOptions = "\\Software\\Penwright\\Options";

}  // namespace

TEST_F(ResumeInteropTest, AStoppedGroupedRunResumedServesEachSubscriberOnce) {
  WriteSubscribers("News", Readers(17));
  SetFlag(kOptions, "Grouped", true);
  Open();
  StopIn(2);
  ui.SendNow1->trigger();
  ASSERT_EQ(window->windowTitle(), "Error");
  ASSERT_EQ(Copies(2).size(), 11u);  // two groups of five and the list's own copy

  // Penwright again, as after a restart: the question comes at start.
  window.reset();
  SetOption("Default List", "News");
  answers.push_back([](QDialog& d) {
    EXPECT_EQ(d.objectName(), "ResumeRun");
    EXPECT_TRUE(dynamic_cast<QMessageBox&>(d).informativeText().contains("the 7 subscribers not yet served"));
    return int(QMessageBox::Yes);
  });
  Open();
  ui.SendNow1->trigger();
  EXPECT_NE(window->windowTitle(), "Error") << window->Panel(3).toStdString();
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(testsupport::Exists(ListFile("News", "run.journal")));

  const auto copies = Copies(4);
  EXPECT_EQ(sink.Deliveries().size(), 4u);
  for (const auto& r : Readers(17)) EXPECT_EQ(copies.count(r) ? copies.at(r) : 0, 1) << r;
  EXPECT_EQ(copies.at("owner@example.org"), 4);  // the list's copy of each message
}
