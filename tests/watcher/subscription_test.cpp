/*
 * Drives WalkRequests through Walk, which keeps list settings in memory and files in a temporary
 * data folder, and records every Log, MarkForDelete and SendReply call of a
 * TSubscriptionProcessor. The tests fix how a subject is matched against a list's keywords and how
 * the sender address is taken from the From text. They also fix how log lines, replies, delete
 * marks and AddedCount and DeletedCount follow from whether members.usr really changed. Further
 * tests cover the walk order, a failure that ends the walk but keeps finished changes, requests
 * without a sender being skipped, and the stop callback.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/exceptions.h"
#include "support/test_support.h"
#include "watcher/subscription.h"

namespace watcher {
namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Texts = std::vector<std::string>;

// A cycle's requests against lists kept in memory, files in a temporary data
// folder, and everything the processor asks for recorded.
struct Walk {
  TempDir dir;
  // Settings by list name. The map sorts by name, so the walk order is kept apart in order.
  std::map<std::string, TListSettings> lists;
  // Names in the order List registered them. This order, not the map's, goes to WalkRequests, and
  // EveryMessageAgainstEveryList relies on b-list coming first.
  std::vector<std::string> order;
  TSubscriptionProcessor processor;
  Texts log, replies;
  // Positions, in the vector given to Run, of the mails marked for deletion; one entry per call,
  // repeats included.
  std::vector<int> marks;

  Walk() {
    // The processor works under the temporary folder, and all three callbacks below only record;
    // no mail is sent or deleted.
    processor.data_folder = dir.path();
    processor.Log = [this](const std::string& t) { log.push_back(t); };
    processor.MarkForDelete = [this](int j) { marks.push_back(j); };
    processor.SendReply = [this](const TReply& r) {
      // Only the part after the last backslash is kept, so a reply file compares as a bare name
      // such as subreply.txt. With no backslash, npos + 1 wraps to 0 and the whole name stays.
      std::string file = r.file.substr(r.file.find_last_of('\\') + 1);
      replies.push_back(r.address + " | " + r.subject + " | " + file + " | " + r.sender_name + " <" +
                        r.sender_address + ">");
    };
  }
  // Sets the name, both keywords, return address and sender name, with the three trailing flags
  // true. Writing .keep creates the list's folder but no members.usr. The returned reference
  // points into the map, which stays valid as more lists are added, so a test can change fields
  // afterwards.
  TListSettings& List(const std::string& name, const std::string& sub, const std::string& unsub) {
    TListSettings& l = lists[name];
    l = {name, sub, unsub, "owner@lists.org", "List Owner", true, true, true};
    order.push_back(name);
    WriteFile(Members(name) + ".keep", "");
    return l;
  }
  std::string Members(const std::string& list) const { return dir / ("Mailing Lists/" + list + "/members.usr"); }
  void Run(const std::vector<TRequestMail>& mails, std::function<bool()> stop = nullptr) {
    // Settings are looked up by name at call time, so changes made after List still count. A null
    // stop means the walk is never asked to stop.
    WalkRequests(order, mails, [this](const std::string& n) { return lists.at(n); }, processor, stop);
  }
};

// One rule row: the subscribe keyword varies, the unsubscribe keyword is always "Leave News".
struct RuleCase {
  const char* what;
  const char* subscribe_keyword;
  const char* members_before;  // nullptr: no members.usr
  std::vector<TRequestMail> mails;
  const char* members_after;   // nullptr: still no members.usr
  Texts log;
  Texts replies;
  std::vector<int> marks;
  int added, deleted;
};

TEST(Subscription, RequestRules) {
  const std::string welcome = " | Subscription - news | subreply.txt | List Owner <owner@lists.org>";
  const std::string farewell = " | Unsubscribe - news | unsubreply.txt | List Owner <owner@lists.org>";
  const RuleCase cases[] = {
      {"subscribe with other capitals in the subject", "Join News", nullptr,
       {{"jOIN nEWS", "Ann <ann@x.org>"}},
       "ann@x.org\r\n", {" ADD - ann@x.org added to list"}, {"ann@x.org" + welcome}, {0}, 1, 0},
      {"extra words after the keyword", "Join News", "b@x.org\r\n",
       {{"Join News please", "ann@x.org"}}, "b@x.org\r\n", {}, {}, {}, 0, 0},
      {"keyword with a trailing blank", "Join News ", nullptr,
       {{"Join News", "ann@x.org"}}, nullptr, {}, {}, {}, 0, 0},
      {"no Subject header meets an empty keyword", "", nullptr,
       {{"", "ann@x.org (Ann)"}}, "ann@x.org\r\n", {" ADD - ann@x.org added to list"}, {"ann@x.org" + welcome}, {0},
       1, 0},
      {"two requests from one address: the second changes nothing", "Join News", nullptr,
       {{"Join News", "ann@x.org"}, {"join news", "\"Ann\" <ann@x.org>"}},
       "ann@x.org\r\n", {" ADD - ann@x.org added to list", " ADD - ann@x.org already subscribed"},
       {"ann@x.org" + welcome}, {0, 1}, 1, 0},
      {"unrelated mail stays untouched", "Join News", "b@x.org\r\n",
       {{"Hello", "ann@x.org"}, {"Join News", "c@x.org"}}, "b@x.org\r\nc@x.org\r\n",
       {" ADD - c@x.org added to list"}, {"c@x.org" + welcome}, {1}, 1, 0},
  };
  for (const RuleCase& c : cases) {
    Walk w;
    // A fresh walk per row, so counters, records and files start empty.
    w.List("news", c.subscribe_keyword, "Leave News");
    if (c.members_before) WriteFile(w.Members("news"), c.members_before);
    w.Run(c.mails);
    if (c.members_after)
      EXPECT_EQ(ReadFile(w.Members("news")), c.members_after) << c.what;
    else
      EXPECT_FALSE(Exists(w.Members("news"))) << c.what;
    EXPECT_EQ(w.log, c.log) << c.what;
    EXPECT_EQ(w.replies, c.replies) << c.what;
    // In the duplicate-request row the second mail is marked (0, 1) although it changed nothing:
    // marking follows a matched request, not a change.
    EXPECT_EQ(w.marks, c.marks) << c.what;
    EXPECT_EQ(w.processor.AddedCount, c.added) << c.what;
    EXPECT_EQ(w.processor.DeletedCount, c.deleted) << c.what;
  }
}

// Whether the address is on the list decides what a request logs, counts
// and answers: only a request that changed the list is counted and answered.
TEST(Subscription, CountersAndRepliesFollowWhatChanged) {
  const std::string welcome = " | Subscription - news | subreply.txt | List Owner <owner@lists.org>";
  const std::string farewell = " | Unsubscribe - news | unsubreply.txt | List Owner <owner@lists.org>";
  const struct {
    const char* what;
    const char* members_before;  // nullptr: no members.usr
    TRequestMail mail;
    const char* members_after;   // nullptr: still no members.usr
    const char* log;
    // An empty reply stands for no reply, so the comparison below expects an empty record.
    std::string reply;           // empty: none
    int added, deleted;
  } cases[] = {
      {"subscribe, absent", "b@x.org\r\n", {"Join News", "ann@x.org"}, "b@x.org\r\nann@x.org\r\n",
       " ADD - ann@x.org added to list", "ann@x.org" + welcome, 1, 0},
      {"subscribe, no subscriber file yet", nullptr, {"Join News", "ann@x.org"}, "ann@x.org\r\n",
       " ADD - ann@x.org added to list", "ann@x.org" + welcome, 1, 0},
      {"subscribe, present", "ann@x.org\r\n", {"Join News", "ann@x.org"}, "ann@x.org\r\n",
       " ADD - ann@x.org already subscribed", "", 0, 0},
      {"subscribe, present with other capitals", "ANN@X.org\r\n", {"Join News", "ann@x.org"}, "ANN@X.org\r\n",
       " ADD - ann@x.org already subscribed", "", 0, 0},
      {"unsubscribe, present", "ann@x.org\r\nb@x.org\r\n", {"Leave News", "ann@x.org"}, "b@x.org\r\n",
       " DEL - ann@x.org Deleted from list", "ann@x.org" + farewell, 0, 1},
      {"unsubscribe, present twice and with other capitals",
       "ann@x.org\r\nAnn@x.org\r\nb@x.org\r\nann@x.org\r\n", {"LEAVE NEWS", "Ann <ann@x.org>"}, "b@x.org\r\n",
       " DEL - ann@x.org Deleted from list", "ann@x.org" + farewell, 0, 1},
      {"unsubscribe, absent", "b@x.org\r\n", {"Leave News", "ann@x.org"}, "b@x.org\r\n",
       " DEL - ann@x.org was not subscribed", "", 0, 0},
      {"unsubscribe, no subscriber file", nullptr, {"Leave News", "ann@x.org"}, nullptr,
       " DEL - ann@x.org was not subscribed", "", 0, 0},
  };
  for (const auto& c : cases) {
    Walk w;
    w.List("news", "Join News", "Leave News");
    if (c.members_before) WriteFile(w.Members("news"), c.members_before);
    w.Run({c.mail});
    if (c.members_after)
      EXPECT_EQ(ReadFile(w.Members("news")), c.members_after) << c.what;
    else
      EXPECT_FALSE(Exists(w.Members("news"))) << c.what;
    EXPECT_EQ(w.log, Texts{c.log}) << c.what;
    EXPECT_EQ(w.replies, c.reply.empty() ? Texts{} : Texts{c.reply}) << c.what;
    // Every row has exactly one matched mail, so the mark is always mail 0, whether or not the
    // list changed.
    EXPECT_EQ(w.marks, std::vector<int>{0}) << c.what << ": a handled request leaves the mailbox either way";
    EXPECT_EQ(w.processor.AddedCount, c.added) << c.what;
    EXPECT_EQ(w.processor.DeletedCount, c.deleted) << c.what;
  }
}

// Lists form the outer loop and mails the inner one: both of b-list's requests are logged before
// a-list's.
TEST(Subscription, EveryMessageAgainstEveryList) {
  Walk w;
  w.List("b-list", "join", "leave").delete_mail = false;
  w.List("a-list", "JOIN", "join");  // equal keywords: one mail is both requests
  // With replies off on a-list, the only reply is b-list's welcome to ann.
  w.lists["a-list"].reply_subscribe = false;
  w.lists["a-list"].reply_unsubscribe = false;
  w.Run({{"Join", "ann@x.org"}, {"leave", "bob@x.org"}});
  EXPECT_EQ(w.log, (Texts{" ADD - ann@x.org added to list", " DEL - bob@x.org was not subscribed",
                          " ADD - ann@x.org added to list", " DEL - ann@x.org Deleted from list"}));
  EXPECT_EQ(ReadFile(w.Members("b-list")), "ann@x.org\r\n");
  // On a-list the "Join" mail first adds ann and then, as an unsubscribe, removes her, so an empty
  // file remains rather than none.
  EXPECT_EQ(ReadFile(w.Members("a-list")), "");
  EXPECT_EQ(w.marks, (std::vector<int>{0, 0})) << "only a-list deletes handled mail, once per match";
  EXPECT_EQ(w.replies.size(), 1u) << "bob, who was not subscribed, gets no farewell";
  EXPECT_EQ(w.processor.AddedCount, 2);
  EXPECT_EQ(w.processor.DeletedCount, 1);
}

TEST(Subscription, ReplySenderAndSubjectComeFromTheList) {
  Walk w;
  // The list's name goes into the reply subject, and its sender name and return address into the
  // reply's sender.
  TListSettings& l = w.List("Garden Club", "join", "leave");
  l.return_email = "club@garden.org";
  l.senders_name = "The Garden Club";
  w.Run({{"join", "ann@x.org"}});
  EXPECT_EQ(w.replies,
            (Texts{"ann@x.org | Subscription - Garden Club | subreply.txt | The Garden Club <club@garden.org>"}));
}

TEST(Subscription, AFailureEndsTheWalkAndKeepsWhatWasDone) {
  struct FailCase {
    const char* what;
    std::vector<TRequestMail> mails;
    bool remove_folder;
    const char* members_after;  // nullptr: no file
    Texts log;
    std::vector<int> marks;
  };
  // Removing the whole "Mailing Lists" folder makes the add for news fail. A skipped request
  // before the failure is still logged and marked, but the failing mail is not marked.
  const FailCase cases[] = {
      {"list folder missing", {{"join", "a@x.org"}}, true, nullptr, {}, {}},
      {"list folder missing, after a skipped request", {{"join", "<>"}, {"join", "a@x.org"}}, true, nullptr,
       {" ERR - Request skipped, no sender address in \"<>\""}, {0}},
  };
  for (const FailCase& c : cases) {
    Walk w;
    w.List("news", "join", "leave").reply_subscribe = false;
    // remove_all takes the list folder and its .keep together, so no members.usr can be written.
    if (c.remove_folder) std::filesystem::remove_all(w.dir / "Mailing Lists");
    EXPECT_THROW(w.Run(c.mails), platform::Exception) << c.what;
    if (c.members_after)
      EXPECT_EQ(ReadFile(w.Members("news")), c.members_after) << c.what;
    else
      EXPECT_FALSE(Exists(w.Members("news"))) << c.what;
    EXPECT_EQ(w.log, c.log) << c.what;
    EXPECT_EQ(w.marks, c.marks) << c.what;
  }
}

// A request mail that names no sender cannot be carried out, but it must not
// end the walk either: it would do so again in every later cycle, and the
// requests behind it would never be handled.
TEST(Subscription, ARequestWithoutASenderIsSkipped) {
  const struct {
    const char* what;
    const char* members_before;
    std::vector<TRequestMail> mails;
    const char* members_after;
    Texts log;
    std::vector<int> marks;
  } cases[] = {
      {"sender that cannot be parsed", "", {{"join", "a@x.org"}, {"join", "Bob <bob@x.org"}, {"join", "c@x.org"}},
       "a@x.org\r\nc@x.org\r\n",
       {" ADD - a@x.org added to list", " ERR - Request skipped, no sender address in \"Bob <bob@x.org\"",
        " ADD - c@x.org added to list"},
       {0, 1, 2}},
      {"no From header at all", "", {{"join", ""}, {"join", "c@x.org"}}, "c@x.org\r\n",
       {" ERR - Request skipped, no sender address in \"\"", " ADD - c@x.org added to list"}, {0, 1}},
      {"unsubscribe without sender", "z@x.org\r\n", {{"leave", "<>"}}, "z@x.org\r\n",
       {" ERR - Request skipped, no sender address in \"<>\""}, {0}},
  };
  for (const auto& c : cases) {
    Walk w;
    w.List("news", "join", "leave").reply_subscribe = false;
    // The first two rows write an empty file, so an append starts from zero bytes.
    WriteFile(w.Members("news"), c.members_before);
    EXPECT_NO_THROW(w.Run(c.mails)) << c.what;
    EXPECT_EQ(ReadFile(w.Members("news")), c.members_after) << c.what;
    EXPECT_EQ(w.log, c.log) << c.what;
    EXPECT_EQ(w.marks, c.marks) << c.what << ": a skipped request leaves the mailbox like a handled one";
    EXPECT_EQ(w.processor.DeletedCount, 0) << c.what;
  }
}

TEST(Subscription, AFailedReplyKeepsTheNewSubscriber) {
  Walk w;
  w.List("news", "join", "leave");
  w.processor.SendReply = [](const TReply&) { throw platform::Exception("refused"); };
  EXPECT_THROW(w.Run({{"join", "a@x.org"}, {"join", "b@x.org"}}), platform::Exception);
  EXPECT_EQ(ReadFile(w.Members("news")), "a@x.org\r\n");
  EXPECT_EQ(w.marks, (std::vector<int>{0}));
}

TEST(Subscription, StopEndsTheWalkAfterTheRequestInHand) {
  Walk w;
  w.List("news", "join", "leave");
  w.List("other", "join", "leave");
  int handled = 0;
  // The recorder is replaced by a counter that the stop callback reads.
  w.processor.MarkForDelete = [&](int) { ++handled; };
  w.Run({{"join", "a@x.org"}, {"join", "b@x.org"}}, [&] { return handled >= 1; });
  EXPECT_EQ(ReadFile(w.Members("news")), "a@x.org\r\n");
  EXPECT_FALSE(Exists(w.Members("other")));
  EXPECT_EQ(w.processor.AddedCount, 1);
}

}  // namespace
}  // namespace watcher
