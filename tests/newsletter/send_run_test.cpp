#include <gtest/gtest.h>

#include "newsletter/send_run.h"
#include "platform/exceptions.h"
#include "settings/registry.h"
#include "support/test_support.h"

using newsletter::Envelope;
using newsletter::SendRun;

namespace {

// Records what the run asks of the message and the client; can fail a call.
struct FakeDelivery : newsletter::MailDelivery {
  std::vector<Envelope> sent;
  std::vector<std::string> calls;
  int fail_on_send = -1;  // index of the Send that raises
  Envelope current;
  void SetEnvelope(const Envelope& e) override { current = e; calls.push_back("envelope"); }
  void Connect() override { calls.push_back("connect"); }
  void Send() override {
    calls.push_back("send");
    if (static_cast<int>(sent.size()) == fail_on_send) throw platform::Exception("refused");
    sent.push_back(current);
  }
  void SendNext() override {
    calls.push_back("send next");
    if (static_cast<int>(sent.size()) == fail_on_send) throw platform::Exception("refused");
    sent.push_back(current);
  }
  void Disconnect() override { calls.push_back("disconnect"); }
};

std::vector<std::string> Entries(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("user" + std::to_string(i) + "@example.org");
  return out;
}

}  // namespace

TEST(SendRun, GroupsTakeFiveWhileMoreThanFiveRemainThenTheRest) {
  struct Case {
    int entries;
    std::vector<size_t> bcc_sizes;
    std::vector<int> progress;
  };
  for (const Case& c : {Case{12, {5, 5, 2}, {5, 10, 12}}, Case{5, {5}, {5}}, Case{10, {5, 5}, {5, 10}},
                        Case{6, {5, 1}, {5, 6}}, Case{1, {1}, {1}}}) {
    SCOPED_TRACE(c.entries);
    SendRun run(Entries(c.entries));
    FakeDelivery d;
    std::vector<int> progress;
    run.RunGrouped(d, "owner@example.org", [&](int taken, int total) {
      EXPECT_EQ(total, c.entries);
      progress.push_back(taken);
    });
    ASSERT_EQ(d.sent.size(), c.bcc_sizes.size());
    EXPECT_EQ(run.GroupCount(), static_cast<int>(c.bcc_sizes.size()));
    for (size_t i = 0; i < d.sent.size(); ++i) EXPECT_EQ(d.sent[i].bcc.size(), c.bcc_sizes[i]);
    EXPECT_EQ(progress, c.progress);
    // One connection carries every group and ends after the last.
    std::vector<std::string> calls;
    for (size_t i = 0; i < c.bcc_sizes.size(); ++i) calls.insert(calls.end(), {"envelope", "send next"});
    calls.push_back("disconnect");
    EXPECT_EQ(d.calls, calls);
    // Every group goes To the list's own address: no subscriber's address
    // is shown to the others of the group.
    size_t next = 1;
    for (const Envelope& e : d.sent) {
      EXPECT_EQ(e.to, "owner@example.org");
      for (const std::string& b : e.bcc) EXPECT_EQ(b, "user" + std::to_string(next++) + "@example.org");
    }
    EXPECT_EQ(next, static_cast<size_t>(c.entries) + 1);  // every subscriber once
  }
}

TEST(SendRun, EntriesAreTrimmedAndThoseWithoutAnAddressAreSkippedInEveryPlace) {
  // Blank or address-less entries would go out as "RCPT TO:<>" or a
  // nonsense recipient; the first of a group is no exception.
  const std::vector<std::string> entries = {"  first-without-at ", "b@x.org", "", "   ", " c@x.org\t"};
  SendRun grouped(entries);
  FakeDelivery d;
  grouped.RunGrouped(d, " owner@x.org ", nullptr);
  ASSERT_EQ(d.sent.size(), 1u);
  EXPECT_EQ(d.sent[0], (Envelope{"owner@x.org", {"b@x.org", "c@x.org"}}));
  EXPECT_EQ(d.calls, (std::vector<std::string>{"envelope", "send next", "disconnect"}));

  SendRun single(entries);
  FakeDelivery s;
  single.RunSingle(s, "owner@x.org");
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0], (Envelope{"owner@x.org", {"b@x.org", "c@x.org"}}));
}

TEST(SendRun, NotGroupedSendsOneMessageToTheReturnAddress) {
  SendRun run({"a@x.org", "broken", "c@x.org"});
  FakeDelivery d;
  run.RunSingle(d, " owner@x.org ");
  ASSERT_EQ(d.sent.size(), 1u);
  EXPECT_EQ(d.sent[0], (Envelope{"owner@x.org", {"a@x.org", "c@x.org"}}));
}

TEST(SendRun, AnEmptyListFailsAGroupedRunBeforeAnyConnection) {
  SendRun run({});
  FakeDelivery d;
  EXPECT_THROW(run.RunGrouped(d, "owner@x.org", nullptr), platform::EListError);
  EXPECT_TRUE(d.calls.empty());
}

TEST(SendRun, AFailedGroupStopsTheRunAndLaterGroupsAreNotTried) {
  SendRun run(Entries(12));
  FakeDelivery d;
  d.fail_on_send = 1;
  std::vector<int> progress;
  EXPECT_THROW(run.RunGrouped(d, "owner@x.org", [&](int taken, int) { progress.push_back(taken); }),
               platform::Exception);
  EXPECT_EQ(d.sent.size(), 1u);
  EXPECT_EQ(progress, std::vector<int>{5});
}

TEST(SendRun, FooterLinesAreExact) {
  EXPECT_EQ(newsletter::FooterLines("lists@x.org", "unsubscribe"),
            (std::vector<std::string>{"  ", "  ", "To remove yourself from this list!",
                                      "E-mail to:lists@x.org with \"unsubscribe\" in the subject line"}));
}

TEST(SendRun, GroupedComesFromTheOptionsUnlessTheListSaysOtherwise) {
  struct Case {
    const char* options;  // "" absent, "0", "1"
    const char* list;
    bool grouped;
  };
  for (const Case& c : {Case{"", "", false}, Case{"1", "", true}, Case{"0", "1", true}, Case{"1", "0", false}}) {
    SCOPED_TRACE(std::string(c.options) + "/" + c.list);
    testsupport::SettingsSandbox sandbox;
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    if (*c.options) reg.WriteBool("Grouped", *c.options == '1');
    reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", true);
    if (*c.list) reg.WriteBool("Grouped", *c.list == '1');
    EXPECT_EQ(newsletter::ReadSendOptions("News").grouped, c.grouped);
  }
}

TEST(SendRun, SignatureIsReadOnlyWhenTheListAsksAndTheFileExists) {
  testsupport::SettingsSandbox sandbox;
  std::string data = sandbox.data_home();
  EXPECT_TRUE(newsletter::SignatureLines(data, "News", true).empty());
  testsupport::WriteFile(data + "/Mailing Lists/News/Signature.TXT", "Regards,\r\nAnn\r\n");
  EXPECT_TRUE(newsletter::SignatureLines(data, "News", false).empty());
  EXPECT_EQ(newsletter::SignatureLines(data, "News", true), (std::vector<std::string>{"Regards,", "Ann"}));

  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News", true);
  EXPECT_FALSE(newsletter::ReadSendOptions("News").use_signature);
  reg.WriteBool("Use Signature", true);
  EXPECT_TRUE(newsletter::ReadSendOptions("News").use_signature);
}

// The run says which entries each transaction settled, and only after the
// server took it: an entry reported is one a resumed run must not send to
// again; a failed transaction reports nothing.
TEST(SendRun, ServedHookReportsTheEntriesOfEachTransactionTaken) {
  using Groups = std::vector<std::vector<std::string>>;
  const auto e = Entries(12);
  const struct {
    const char* what;
    bool grouped;
    std::vector<std::string> entries;
    int fail_on_send;
    Groups reported;
  } cases[] = {
      {"grouped, all taken", true, e, -1,
       {{e.begin(), e.begin() + 5}, {e.begin() + 5, e.begin() + 10}, {e.begin() + 10, e.end()}}},
      {"grouped, the second refused", true, e, 1, {{e.begin(), e.begin() + 5}}},
      {"grouped, the first refused", true, e, 0, {}},
      {"single, with an entry that is no address", false, {"ann@x.org", "just-a-name", "bob@x.org"}, -1,
       {{"ann@x.org", "just-a-name", "bob@x.org"}}},
      {"single, refused", false, {"ann@x.org", "bob@x.org"}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SendRun run(c.entries);
    FakeDelivery d;
    d.fail_on_send = c.fail_on_send;
    Groups reported;
    run.SetServedHook([&](const std::vector<std::string>& entries) { reported.push_back(entries); });
    try {
      if (c.grouped)
        run.RunGrouped(d, "owner@example.org", nullptr);
      else
        run.RunSingle(d, "owner@example.org");
    } catch (const platform::Exception&) {
      EXPECT_NE(c.fail_on_send, -1);
    }
    EXPECT_EQ(reported, c.reported);
  }
}
