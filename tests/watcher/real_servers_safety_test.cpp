// Confirmation and bounces over the program's own mail clients against real
// servers: Dovecot holding the mail, aiosmtpd receiving what sifter sends.
#include <gtest/gtest.h>

#include <QLabel>

#include <ctime>
#include <regex>

#include "support/mail_servers.h"
#include "window_fixture.h"

namespace watcher {
namespace {

using Texts = std::vector<std::string>;

// Builds a raw message with CRLF line ends, a fixed To and Date, a blank line and a one-line body.
// The id becomes the Message-ID, so replies can be matched through In-Reply-To and References.
std::string Mail(const std::string& from, const std::string& subject, const std::string& id) {
  return "From: " + from + "\r\nTo: requests@example.org\r\nSubject: " + subject + "\r\nMessage-ID: " + id +
         "\r\nDate: Sat, 12 Dec 2026 10:00:00 +0000\r\n\r\nplease\r\n";
}

// Searches only the head, up to the first blank line, so body text never matches. The name must
// start the text or follow a CRLF, case is ignored, and the value runs to the line end. "Subject:
// confirm x" yields "confirm x", and a missing header yields "".
std::string HeaderOf(const std::string& message, const std::string& name) {
  const std::string head = message.substr(0, message.find("\r\n\r\n"));
  const std::regex line("(^|\\r\\n)" + name + ": ([^\\r\\n]*)", std::regex::icase);
  std::smatch m;
  return std::regex_search(head, m, line) ? m[2].str() : "";
}

// One real POP3 mailbox and one SMTP sink serve the whole test, so deliveries accumulate across
// cycles.
struct RealSafetyTest : testing::WindowFixture {
  testsupport::Pop3Mailbox box;
  testsupport::SmtpSink sink;

  // Writes the options and the list settings before the form is created, since the form reads them
  // then. A bounce limit of "1" means a single bounce removes the member.
  void Setup(bool confirm, bool bounces) {
    ServerOptions("1", box.address(), box.user(), box.password(), sink.address());
    SetOption("Monitor", "requests@example.org");
    AddList("news", "Join News", "Leave News");
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\news", true);
    reg.WriteBool("Confirm Subscriptions", confirm);
    reg.WriteBool("Handle Bounces", bounces);
    reg.WriteString("Bounce Limit", "1");
    CreateFormWith(nullptr, nullptr);
  }
  // The log lines of the last cycle, without the connection lines.
  Texts CycleLines(size_t from) const {
    Texts out;
    const Texts all = LogTexts();
    for (size_t i = from; i < all.size(); ++i) {
      // Skips POP and SMTP connection lines and the start line, leaving only the decisions made.
      // Passing the earlier log size as from limits the result to the latest cycle.
      if (all[i].find(" POP - ") == 0 || all[i].find(" SMT - ") == 0 || all[i] == " Started Sifting") continue;
      out.push_back(all[i]);
    }
    return out;
  }
};

TEST_F(RealSafetyTest, AForgedSubscriptionIsConfirmedByItsAddressOnly) {
  Setup(true, false);
  testsupport::WriteFile(Members("news"), "bob@x.org\r\n");
  box.AddMessage(Mail("Victim <victim@x.org>", "join news", "<forged@x.org>"));
  form->startbuttonClick();
  EXPECT_TRUE(error_reports.empty());
  EXPECT_EQ(CycleLines(0), (Texts{" CNF - Confirmation to subscribe sent to victim@x.org"}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "bob@x.org\r\n");
  auto sent = sink.WaitForDeliveries(1);
  ASSERT_EQ(sent.size(), 1u);
  const std::string& c = sent[0].message;
  EXPECT_EQ(sent[0].rcpt_to, Texts{"victim@x.org"});
  EXPECT_EQ(HeaderOf(c, "Auto-Submitted"), "auto-replied");
  EXPECT_EQ(HeaderOf(c, "In-Reply-To"), "<forged@x.org>");
  EXPECT_EQ(HeaderOf(c, "References"), "<forged@x.org>");
  EXPECT_EQ(HeaderOf(c, "Reply-To"), "requests@example.org");
  std::smatch token;
  const std::string subject = HeaderOf(c, "Subject");
  // The code is exactly 32 lowercase hex digits; token[1] is reused below as the right answer.
  ASSERT_TRUE(std::regex_match(subject, token, std::regex("confirm ([0-9a-f]{32})"))) << subject;
  EXPECT_NE(c.find("ignore this message"), std::string::npos);
  EXPECT_TRUE(box.Messages().empty());

  // A wrong code, the code from someone else, then the answer with the code.
  const std::string wrong(32, 'b');
  // Three answers in one cycle: a code never issued, the right code from another sender, and the
  // right code from the right address. Only the last subscribes.
  box.AddMessage(Mail("victim@x.org", "Re: confirm " + wrong, "<w@x.org>"));
  box.AddMessage(Mail("mallory@x.org", "Re: confirm " + token[1].str(), "<m@x.org>"));
  box.AddMessage(Mail("Victim <victim@x.org>", "Re: confirm " + token[1].str(), "<yes@x.org>"));
  // Records the log length so that CycleLines sees only this timer cycle.
  size_t before = LogTexts().size();
  form->Timer1Timer();
  EXPECT_EQ(CycleLines(before),
            (Texts{" CNF - Unknown or expired code from victim@x.org, nothing done",
                   " CNF - Code from mallory@x.org belongs to another address, nothing done",
                   " CNF - victim@x.org confirmed the request to subscribe", " ADD - victim@x.org added to list"}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "bob@x.org\r\nvictim@x.org\r\n");
  sent = sink.WaitForDeliveries(2);
  ASSERT_EQ(sent.size(), 2u);
  // The second delivery is the welcome, threaded to the confirming message rather than the first
  // request.
  EXPECT_EQ(HeaderOf(sent[1].message, "Subject"), "Subscription - news");
  EXPECT_EQ(HeaderOf(sent[1].message, "In-Reply-To"), "<yes@x.org>");
  EXPECT_EQ(HeaderOf(sent[1].message, "Auto-Submitted"), "auto-replied");
  EXPECT_EQ(form->Counters().ConfirmationsSent, 1);
  EXPECT_EQ(form->Counters().Confirmed, 1);
  const QLabel* added = form->findChild<QLabel*>("Panel0");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->toolTip().toStdString(),
            "Added - 1\nConfirmations sent - 1\nConfirmed - 1\nExpired unconfirmed - 0");

  // A request left unconfirmed past its days.
  const int64_t long_ago = static_cast<int64_t>(std::time(nullptr)) - 8 * 24 * 60 * 60;
  // A pending line has tab-separated fields: code, action, address, Unix time and message id. A
  // time 8 days back (691200 s) is past the limit, so the request expires before the answer is
  // read, and the answer then finds no code.
  const std::string old_token(32, 'c');
  testsupport::WriteFile(ListFolder("news") + "/pending.txt",
                         old_token + "\tsubscribe\tlate@x.org\t" + std::to_string(long_ago) + "\t<old@x.org>\r\n");
  box.AddMessage(Mail("late@x.org", "Re: confirm " + old_token, "<late@x.org>"));
  before = LogTexts().size();
  form->Timer1Timer();
  EXPECT_EQ(CycleLines(before), (Texts{" CNF - Request to subscribe late@x.org expired unconfirmed",
                                       " CNF - Unknown or expired code from late@x.org, nothing done"}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "bob@x.org\r\nvictim@x.org\r\n");
  // Still two deliveries, so nothing at all went to the expired address.
  EXPECT_EQ(sink.Deliveries().size(), 2u);
  EXPECT_EQ(form->Counters().Expired, 1);
}

TEST_F(RealSafetyTest, ABounceIsReadWholeAndDeleted) {
  Setup(false, true);
  testsupport::WriteFile(Members("news"), "keep@x.org\r\ngone@example.net\r\nalso@x.org\r\n");
  const std::string report = testsupport::ReadFile(std::string(PW_FIXTURES) + "/standard_dsn_user_unknown.eml");
  // An ordinary mail that must stay, the bounce report, and a join request marked Auto-Submitted
  // that must get no reply.
  box.AddMessage(Mail("ann@x.org", "Lunch on Friday?", "<lunch@x.org>"));
  box.AddMessage(report);
  box.AddMessage("Auto-Submitted: auto-replied\r\n" + Mail("Robot <ann@x.org>", "join news", "<ooo@x.org>"));
  form->startbuttonClick();
  EXPECT_TRUE(error_reports.empty());
  EXPECT_EQ(CycleLines(0), (Texts{" AUT - No reply to ann@x.org, automatic mail (Auto-Submitted: auto-replied)",
                                  " BNC - gone@example.net removed for bouncing"}));
  EXPECT_EQ(testsupport::ReadFile(Members("news")), "keep@x.org\r\nalso@x.org\r\n");
  // Only the ordinary mail is left: the report was handled and deleted, and so was the automatic
  // request.
  const auto left = box.Messages();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].find("Lunch on Friday?"), std::string::npos);
  // No mail went out, because the only request was automatic, and it is counted as a reply
  // withheld.
  EXPECT_TRUE(sink.Deliveries().empty());
  EXPECT_EQ(form->Counters().BouncesRemoved, 1);
  EXPECT_EQ(form->Counters().RepliesWithheld, 1);
  const QLabel* deleted = form->findChild<QLabel*>("Panel1");
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(deleted->toolTip().toStdString(),
            "Deleted - 0\nRemoved for bouncing - 1\nBounces counted - 1\nReplies withheld - 1");
}

}  // namespace
}  // namespace watcher
