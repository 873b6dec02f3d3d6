// Confirmation of requests, no answers to robots and the daily limit of
// automatic mails, over a temporary data folder with a clock the test sets.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "platform/exceptions.h"
#include "support/test_support.h"
#include "watcher/confirmation_token.h"
#include "watcher/subscription.h"

namespace watcher {
namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Texts = std::vector<std::string>;

// Seconds in one day; tests add it to `now` to move the processor's clock forward.
constexpr int64_t kDay = 24 * 60 * 60;
// Noon of a day, local time, so that a few hours either way stay that day.
int64_t Noon(int day_of_december) {
  // mktime takes years from 1900 and months from zero, so 11 is the twelfth month. tm_isdst = -1
  // leaves daylight saving to the library, so noon stays noon.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = day_of_december;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

// The subject and sender are both kept as fields of the mail and written as header lines. Any
// extra lines come after From and Subject, which is where tests put Message-ID, References or
// robot markers.
TRequestMail Mail(const std::string& subject, const std::string& from, Texts extra = {}) {
  TRequestMail mail{subject, from};
  mail.headers.Add("From: " + from);
  mail.headers.Add("Subject: " + subject);
  for (const std::string& line : extra) mail.headers.Add(line);
  return mail;
}

// A processor over a temporary data folder, with its clock, log, delete marks and sent replies
// captured in plain members for checks. Lists are walked in the order List was called.
struct SafeWalk {
  testsupport::TempDir dir;
  std::map<std::string, TListSettings> lists;
  std::vector<std::string> order;
  TSubscriptionProcessor processor;
  // The processor reads this through its Now callback, so a test moves time by changing it.
  int64_t now = Noon(1);
  Texts log;
  std::vector<TReply> replies;
  std::vector<int> marks;

  SafeWalk() { Restart(); }
  // A new processor on the same data folder, as after the program's restart.
  void Restart() {
    // A fresh processor starts without the last one's counters or in-memory state. Only what it
    // keeps in the data folder carries over; the daily limit test relies on that.
    processor = TSubscriptionProcessor();
    processor.data_folder = dir.path();
    processor.monitor_address = "requests@lists.org";
    // The callbacks capture `this`, so a SafeWalk must stay where it was built; a copy's processor
    // would still write into the original.
    processor.Now = [this] { return now; };
    processor.Log = [this](const std::string& t) { log.push_back(t); };
    processor.MarkForDelete = [this](int j) { marks.push_back(j); };
    processor.SendReply = [this](const TReply& r) { replies.push_back(r); };
  }
  TListSettings& List(const std::string& name) {
    // The name's settings are replaced with keywords join and leave and both confirmations on. The
    // name is appended to `order` on each call, so calling twice walks the list twice.
    TListSettings& l = lists[name];
    l = {name, "join", "leave", "owner@lists.org", "List Owner", true, true, true};
    l.safety.confirm_subscriptions = true;
    l.safety.confirm_unsubscriptions = true;
    order.push_back(name);
    // An empty file so the list's folder is present before the first run.
    WriteFile(Folder(name) + "/.keep", "");
    return l;
  }
  std::string Folder(const std::string& list) const { return dir / ("Mailing Lists/" + list); }
  std::string Members(const std::string& list) const { return Folder(list) + "/members.usr"; }
  std::string MembersText(const std::string& list) const {
    // "(none)" tells a missing members file apart from an empty one, which reads as "".
    return Exists(Members(list)) ? ReadFile(Members(list)) : "(none)";
  }
  void Run(const std::vector<TRequestMail>& mails) {
    // Only the per-cycle captures are cleared; the processor's counters keep adding up over runs,
    // as the ConfirmationsSent checks show.
    log.clear();
    replies.clear();
    marks.clear();
    // `lists.at` throws for a name in `order` that has no settings.
    WalkRequests(order, mails, [this](const std::string& n) { return lists.at(n); }, processor, nullptr);
  }
  // The code of the last confirmation mail.
  std::string LastToken() const {
    // Searches from the newest reply back, skipping replies whose subject carries no code; gives
    // "" when none has one.
    for (auto it = replies.rbegin(); it != replies.rend(); ++it) {
      if (auto token = TokenInSubject(it->subject)) return *token;
    }
    return "";
  }
  // The part after the last backslash. With no backslash, find_last_of gives npos, and npos + 1
  // wraps to 0, so the whole path is returned.
  static std::string FileName(const TReply& r) { return r.file.substr(r.file.find_last_of('\\') + 1); }
};

// A forged request asks the address, and only an answer from that address
// with the code does what was asked.
TEST(SafeSubscription, ConfirmationOfASubscription) {
  SafeWalk w;
  w.List("news");
  WriteFile(w.Members("news"), "bob@x.org\r\n");
  // The Message-ID and References let the confirmation's threading headers be checked below.
  w.Run({Mail("join", "Ann <ann@x.org>", {"Message-ID: <req1@x.org>", "References: <older@x.org>"})});
  EXPECT_EQ(w.MembersText("news"), "bob@x.org\r\n") << "nothing added before the confirmation";
  EXPECT_EQ(w.log, (Texts{" CNF - Confirmation to subscribe sent to ann@x.org"}));
  ASSERT_EQ(w.replies.size(), 1u);
  const TReply& c = w.replies[0];
  EXPECT_TRUE(std::regex_match(c.subject, std::regex("confirm [0-9a-f]{32}"))) << c.subject;
  EXPECT_EQ(c.address, "ann@x.org");
  EXPECT_EQ(SafeWalk::FileName(c), "ConfirmSubscribe.txt");
  ASSERT_TRUE(c.default_body);
  EXPECT_NE(c.default_body->find("ignore this message"), std::string::npos);
  // The confirmation threads to the request: References is the request's References followed by
  // its Message-ID.
  EXPECT_EQ(c.headers, (Texts{"Auto-Submitted: auto-replied", "Reply-To: requests@lists.org",
                              "In-Reply-To: <req1@x.org>", "References: <older@x.org> <req1@x.org>"}));
  // The request mail, index 0, is marked for deletion even though nothing is done until the
  // confirmation.
  EXPECT_EQ(w.marks, (std::vector<int>{0}));
  const std::string token = w.LastToken();
  // The pending entry is the code, the kind of request and the address, separated by tabs, with
  // more fields after.
  EXPECT_NE(ReadFile(w.Folder("news") + "/pending.txt").find(token + "\tsubscribe\tann@x.org\t"), std::string::npos);

  // The answer, a day later, as a mail program writes it.
  w.now += kDay;
  w.Run({Mail("Re: CONFIRM " + token, "\"Ann\" <Ann@x.org>", {"Message-ID: <re@x.org>"})});
  // The address is added as the answer wrote it, capitals included.
  EXPECT_EQ(w.MembersText("news"), "bob@x.org\r\nAnn@x.org\r\n");
  EXPECT_EQ(w.log, (Texts{" CNF - Ann@x.org confirmed the request to subscribe", " ADD - Ann@x.org added to list"}));
  ASSERT_EQ(w.replies.size(), 1u);
  EXPECT_EQ(w.replies[0].subject, "Subscription - news");
  // The welcome reply threads to the answer only and has no Reply-To line.
  EXPECT_EQ(w.replies[0].headers,
            (Texts{"Auto-Submitted: auto-replied", "In-Reply-To: <re@x.org>", "References: <re@x.org>"}));
  // The entry is gone, but the pending file stays, now empty.
  EXPECT_EQ(ReadFile(w.Folder("news") + "/pending.txt"), "");
  EXPECT_EQ(w.processor.ConfirmationsSent, 1);
  EXPECT_EQ(w.processor.Confirmed, 1);
  EXPECT_EQ(w.processor.AddedCount, 1);
}

// What an answer with a code does, by how the code and the request stand.
TEST(SafeSubscription, AnswersWithACode) {
  // Well-formed but never issued, so it can only be an unknown code.
  const std::string other_token(32, 'a');
  struct Case {
    const char* what;
    int days_later;
    std::function<TRequestMail(const std::string& token)> answer;
    const char* members_after;
    // Only the answer's cycle is logged, because Run clears the log of the request's cycle.
    Texts log;  // of the answer's cycle
    bool still_pending;
  };
  const Case cases[] = {
      {"the right code after Re:", 2, [](const std::string& t) { return Mail("Re: confirm " + t, "ann@x.org"); },
       "ann@x.org\r\n", {" CNF - ann@x.org confirmed the request to subscribe", " ADD - ann@x.org added to list"},
       false},
      {"a wrong code", 2, [&](const std::string&) { return Mail("Re: confirm " + other_token, "ann@x.org"); },
       "(none)", {" CNF - Unknown or expired code from ann@x.org, nothing done"}, true},
      {"the right code from another address", 2,
       [](const std::string& t) { return Mail("Re: confirm " + t, "mallory@x.org"); }, "(none)",
       {" CNF - Code from mallory@x.org belongs to another address, nothing done"}, true},
      {"the right code, too late", 8, [](const std::string& t) { return Mail("Re: confirm " + t, "ann@x.org"); },
       "(none)",
       {" CNF - Request to subscribe ann@x.org expired unconfirmed",
        " CNF - Unknown or expired code from ann@x.org, nothing done"},
       false},
      {"an out-of-office answer keeps the code but is no confirmation", 2,
       [](const std::string& t) {
         // The Auto-Submitted line makes this robot mail, so the code in its subject is not acted
         // on and the request stays pending.
         return Mail("Out of office: Re: confirm " + t, "ann@x.org", {"Auto-Submitted: auto-replied"});
       },
       "(none)", {" AUT - No reply to ann@x.org, automatic mail (Auto-Submitted: auto-replied)"}, true},
      {"a code cut short", 2, [](const std::string& t) { return Mail("Re: confirm " + t.substr(1), "ann@x.org"); },
       "(none)", {}, true},
  };
  for (const Case& c : cases) {
    // A fresh walk per case, so no case sees another's data folder or counters.
    SafeWalk w;
    w.List("news");
    w.Run({Mail("join", "ann@x.org")});
    const std::string token = w.LastToken();
    ASSERT_EQ(token.size(), 32u);
    // Two days keep the request alive and eight let it expire. The expiry is logged just before
    // the code is reported as unknown.
    w.now += c.days_later * kDay;
    w.Run({c.answer(token)});
    EXPECT_EQ(w.MembersText("news"), c.members_after) << c.what;
    EXPECT_EQ(w.log, c.log) << c.what;
    // Whether the request still waits is judged by the issued code still appearing in the pending
    // file.
    EXPECT_EQ(ReadFile(w.Folder("news") + "/pending.txt").find(token) != std::string::npos, c.still_pending)
        << c.what;
  }
}

TEST(SafeSubscription, RequestsThatNeedNoConfirmationOrRepeatOne) {
  SafeWalk w;
  w.List("news");
  WriteFile(w.Members("news"), "bob@x.org\r\n");
  // Joining as a member and leaving as a non-member need no confirmation. They send no reply and
  // create no pending file.
  w.Run({Mail("join", "bob@x.org"), Mail("leave", "zed@x.org")});
  EXPECT_EQ(w.log, (Texts{" ADD - bob@x.org already subscribed", " DEL - zed@x.org was not subscribed"}));
  EXPECT_TRUE(w.replies.empty());
  EXPECT_FALSE(Exists(w.Folder("news") + "/pending.txt"));

  // A repeated request gets the code of the first again, so either mail
  // confirms; the confirmation text of the list is used when it has one.
  WriteFile(w.Folder("news") + "/confirmsubscribe.txt", "Our own words\r\n");
  // The reply file name below is checked in the casing the processor uses, whichever file it
  // found.
  w.Run({Mail("join", "ann@x.org", {"Message-ID: <first@x.org>"})});
  const std::string first = w.LastToken();
  EXPECT_EQ(SafeWalk::FileName(w.replies.at(0)), "ConfirmSubscribe.txt");
  w.Run({Mail("join", "ann@x.org", {"Message-ID: <second@x.org>"})});
  // The repeated request reuses the first request's code, so either confirmation mail works.
  EXPECT_EQ(w.LastToken(), first);
  // Both mails were sent a confirmation, so the counter counts mails, not requests.
  EXPECT_EQ(w.processor.ConfirmationsSent, 2);
  // The same request mail in the next cycle ("Delete" off) is no new
  // request: one confirmation per mail, not one per cycle.
  w.lists["news"].delete_mail = false;
  // A mail that stays in the mailbox is recognised on later cycles by its Message-ID or, without
  // one, by its header lines.
  for (const char* id : {"Message-ID: <cid@x.org>", "X-No-Id: the header lines alone"}) {
    w.Run({Mail("join", "cid@x.org", {id})});
    // Only the first cycle for each identity sends; its two repeats log one line each time and
    // send nothing. That adds two to the count, giving 4.
    EXPECT_EQ(w.replies.size(), 1u) << id;
    w.Run({Mail("join", "cid@x.org", {id})});
    w.Run({Mail("join", "cid@x.org", {id})});
    EXPECT_EQ(w.log, (Texts{" CNF - cid@x.org was asked to confirm already"})) << id;
    EXPECT_TRUE(w.replies.empty()) << id;
  }
  EXPECT_EQ(w.processor.ConfirmationsSent, 4);
  w.lists["news"].delete_mail = true;

  // Unsubscribing, confirmed.
  w.Run({Mail("leave", "bob@x.org")});
  EXPECT_EQ(w.log, (Texts{" CNF - Confirmation to unsubscribe sent to bob@x.org"}));
  EXPECT_EQ(SafeWalk::FileName(w.replies.at(0)), "ConfirmUnsubscribe.txt");
  EXPECT_EQ(w.MembersText("news"), "bob@x.org\r\n");
  // An upper-case "RE:" prefix is accepted as well.
  w.Run({Mail("RE: confirm " + w.LastToken(), "bob@x.org")});
  EXPECT_EQ(w.log, (Texts{" CNF - bob@x.org confirmed the request to unsubscribe", " DEL - bob@x.org Deleted from list"}));
  // The members file remains but is empty, hence "" rather than "(none)".
  EXPECT_EQ(w.MembersText("news"), "");
  EXPECT_EQ(w.replies.at(0).subject, "Unsubscribe - news");
}

// Mail a robot sent is neither answered nor taken as a request; it is
// logged once, and leaves the mailbox like a handled request.
TEST(SafeSubscription, NoAnswerToAutomaticMail) {
  // `reason` is the text expected in brackets in the log line; null means only the line's start is
  // checked.
  const struct {
    const char* what;
    Texts headers;
    const char* from;
    const char* reason;
  } cases[] = {
      {"Auto-Submitted", {"Auto-Submitted: auto-replied"}, "ann@x.org", "Auto-Submitted: auto-replied"},
      {"Auto-Submitted with a parameter", {"Auto-Submitted: Auto-Generated; owner=x"}, "ann@x.org",
       "Auto-Submitted: auto-generated"},
      {"Precedence: bulk", {"Precedence: bulk"}, "ann@x.org", "Precedence: bulk"},
      {"Precedence: junk", {"Precedence: JUNK"}, "ann@x.org", "Precedence: junk"},
      {"Precedence: list", {"Precedence: list"}, "ann@x.org", "Precedence: list"},
      {"a mailing list's mail", {"List-Id: Friends <friends.x.org>"}, "ann@x.org", "List-Id"},
      {"an empty return path", {"Return-Path: <>"}, "ann@x.org", "Return-Path: <>"},
      {"MAILER-DAEMON", {}, "Mail Delivery System <MAILER-DAEMON@mx.x.org>", "sender MAILER-DAEMON"},
      {"postmaster", {}, "postmaster@x.org", "sender postmaster"},
      {"an out-of-office reply without the standard mark", {"X-Autoreply: yes"}, "ann@x.org", "X-Autoreply"},
      {"a delivery report",
       {"Content-Type: multipart/report; report-type=delivery-status; boundary=\"b\""}, "ann@x.org",
       nullptr},
  };
  for (const auto& c : cases) {
    // Each case is run with subscription confirmation off and on; the robot check comes first
    // either way.
    for (bool confirm : {false, true}) {
      SafeWalk w;
      w.List("news").safety.confirm_subscriptions = confirm;
      w.Run({Mail("join", c.from, c.headers)});
      const std::string what = std::string(c.what) + (confirm ? ", confirming" : "");
      EXPECT_EQ(w.MembersText("news"), "(none)") << what;
      EXPECT_TRUE(w.replies.empty()) << what;
      ASSERT_EQ(w.log.size(), 1u) << what;
      // rfind at position 0 tests that the line starts with the prefix.
      EXPECT_EQ(w.log[0].rfind(" AUT - No reply to ", 0), 0u) << what << ": " << w.log[0];
      if (c.reason) {
        EXPECT_NE(w.log[0].find(std::string("(") + c.reason + ")"), std::string::npos) << w.log[0];
      }
      // Robot mail is still marked for deletion, like a handled request.
      EXPECT_EQ(w.marks, (std::vector<int>{0})) << what;
      EXPECT_EQ(w.processor.RepliesWithheld, 1) << what;
    }
  }
  // What a person's mail may carry without being taken for a robot's.
  for (const char* header : {"Auto-Submitted: no", "Precedence: first-class", "Return-Path: <ann@x.org>"}) {
    SafeWalk w;
    w.List("news").safety.confirm_subscriptions = false;
    w.Run({Mail("join", "ann@x.org", {header})});
    EXPECT_EQ(w.MembersText("news"), "ann@x.org\r\n") << header;
    EXPECT_EQ(w.replies.size(), 1u) << header;
  }
}

// However many requests name an address, it gets a few automatic mails a
// day, over every list and across a restart.
TEST(SafeSubscription, DailyLimitOfAutomaticMails) {
  SafeWalk w;
  // Default safety settings; as the log shows, these lists add and remove without confirmation.
  w.List("news").safety = {};
  w.List("chat").safety = {};
  // Own keywords for chat, so "join" and "leave" reach only news.
  w.lists["chat"].subscribe = "join chat";
  w.lists["chat"].unsubscribe = "leave chat";
  std::vector<TRequestMail> flood;
  // Six requests from one address; five get replies and the sixth is withheld, so the limit is
  // five.
  for (int i = 0; i < 3; ++i) {
    flood.push_back(Mail("join", "victim@x.org"));
    flood.push_back(Mail("leave", "victim@x.org"));
  }
  w.Run(flood);
  EXPECT_EQ(w.replies.size(), 5u);
  EXPECT_EQ(w.log.back(), " AUT - No reply to victim@x.org, daily limit of 5 automatic mails reached");
  EXPECT_EQ(w.processor.RepliesWithheld, 1);

  w.Restart();
  // The count survives the restart and ignores the address's case. The news request is logged
  // first although the chat request comes first in the batch, since the walk goes list by list in
  // `order`.
  w.Run({Mail("join chat", "VICTIM@x.org"), Mail("join", "other@x.org")});
  // VICTIM is still added; only the reply is withheld.
  EXPECT_EQ(w.log, (Texts{" ADD - other@x.org added to list", " ADD - VICTIM@x.org added to list",
                          " AUT - No reply to VICTIM@x.org, daily limit of 5 automatic mails reached"}));
  ASSERT_EQ(w.replies.size(), 1u);
  EXPECT_EQ(w.replies[0].address, "other@x.org");

  // With a confirming list the limit also keeps the request from pending.
  w.lists["news"].safety.confirm_unsubscriptions = true;
  WriteFile(w.Members("news"), "victim@x.org\r\n");
  // The withheld confirmation means no pending entry is written, so no pending file appears.
  w.Run({Mail("leave", "victim@x.org")});
  EXPECT_FALSE(Exists(w.Folder("news") + "/pending.txt"));

  w.now += kDay;
  // After a day's shift the count starts over, and the reply goes out.
  w.Run({Mail("leave", "victim@x.org")});
  EXPECT_EQ(w.replies.size(), 1u) << "a new day, a new count";
}

TEST(SafeSubscription, CodesInSubjects) {
  // Mixed case on purpose; found codes come back in lower case.
  const std::string t = "0123456789abcdef0123456789ABCDEF";
  const struct {
    std::string subject;
    std::optional<std::string> token;
  } cases[] = {
      {"confirm " + t, "0123456789abcdef0123456789abcdef"},
      {"Re: AW: Confirm   " + t + " (news)", "0123456789abcdef0123456789abcdef"},
      {"confirmed " + t, std::nullopt},
      {"confirm " + t + "0", std::nullopt},
      {"confirm " + t.substr(0, 31) + "g", std::nullopt},
      {"please confirm me, then confirm " + t, "0123456789abcdef0123456789abcdef"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TokenInSubject(c.subject), c.token) << c.subject;
  // Two fresh codes must differ and be 32 lower-case hex digits.
  const std::string a = NewConfirmationToken(), b = NewConfirmationToken();
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
  EXPECT_NE(a, b);
  // A reply to a confirmation subject yields the code back.
  EXPECT_EQ(TokenInSubject("Re: " + ConfirmationSubject(a)), a);
}

}  // namespace
}  // namespace watcher

namespace watcher {
namespace {

// A confirmation the server refused is not reported as sent, and the walk
// ends as for any refused reply; the request waits, and its next mail
// brings the same code.
TEST(SafeSubscription, ARefusedConfirmationIsNotCountedAsSent) {
  SafeWalk w;
  w.List("news");
  // The reply callback throws as a server's refusal would, before anything is recorded.
  w.processor.SendReply = [](const TReply&) { throw platform::Exception("550 no such user"); };
  // The exception leaves WalkRequests and Run uncaught.
  EXPECT_THROW(w.Run({Mail("join", "ann@x.org", {"Message-ID: <one@x.org>"})}), platform::Exception);
  // No "sent" line and no count, but the pending entry was written before the send was tried.
  EXPECT_TRUE(w.log.empty());
  EXPECT_EQ(w.processor.ConfirmationsSent, 0);
  EXPECT_EQ(w.MembersText("news"), "(none)");
  // Read now, before the next run, so the later check compares against the first attempt's entry.
  const std::string pending = ReadFile(w.Folder("news") + "/pending.txt");
  EXPECT_NE(pending.find("ann@x.org"), std::string::npos);

  // The same mail in the next cycle ("Delete" off, or the marks not applied).
  w.processor.SendReply = [&w](const TReply& r) { w.replies.push_back(r); };
  w.Run({Mail("join", "ann@x.org", {"Message-ID: <one@x.org>"})});
  EXPECT_EQ(w.log, (Texts{" CNF - Confirmation to subscribe sent to ann@x.org"}));
  // The new confirmation's code is found in the earlier pending text, so the first code was
  // reused.
  EXPECT_NE(pending.find(w.LastToken()), std::string::npos) << "the code of the first attempt";
}

}  // namespace
}  // namespace watcher
