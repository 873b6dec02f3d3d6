// Send runs killed with SIGKILL and resumed from their journal, against a
// real SMTP server (aiosmtpd): each subscriber gets the newsletter once over
// all the runs, and neither the journal nor members.usr is ever lost.
//
// One gap no client can close: the server keeps a message as soon as it has
// read the final ".", and the client learns of it from the reply after it.
// A kill between the two leaves that transaction out of the journal, and the
// resumed run sends it again. The table names that point and expects the
// one group twice; the random kills allow it only for the transaction that
// was under way at a kill, and count how often it happened.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>

#include "lists/entries.h"
#include "newsletter/mailer.h"
#include "newsletter/run_journal.h"
#include "newsletter/send_run.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "support/kill_harness.h"
#include "support/mail_servers.h"
#include "support/test_support.h"

using newsletter::RunIdentity;

namespace {

// Where the child stops itself.
enum class Point {
  None,
  BeforeJournal,        // the run has read the list, nothing written yet
  AfterJournalBegun,    // header written, no message sent
  DuringData,           // while the body of message `at` goes out
  BeforeRecording,      // server took message `at`, journal not yet told
  AfterRecording,       // message `at` recorded
  BeforeRemoval,        // every group recorded, the journal not yet removed
};

struct Kill {
  Point point = Point::None;
  int at = 0;  // the message of this attempt, from 0
};

// One attempt of the run as penwright makes it: resume from the journal when
// there is one, else start afresh; record each settled transaction; remove
// the journal at the end.
void SendOrResume(const std::string& server, const std::string& members, const std::string& journal_path,
                  bool grouped, const std::vector<std::string>& body, Kill kill) {
  platform::SetMessagePump(nullptr);
  const auto die = [](bool now) {
    if (now) ::raise(SIGKILL);
  };
  const std::vector<std::string> entries = lists::SubscriberLines(platform::ReadFileBytes(members));
  RunIdentity run{.list = "News", .subject = "Spring news", .mode = grouped ? "grouped" : "single",
                  .content = newsletter::ContentFingerprint("Spring news", body, {}), .started = 1796000000,
                  .total = static_cast<int>(entries.size())};
  std::vector<std::string> to_send = entries, before;
  if (auto stopped = newsletter::ReadRunJournal(journal_path)) {
    to_send = newsletter::NotYetServed(entries, stopped->served);
    before = stopped->served;
    run = stopped->run;
    if (to_send.empty()) {
      newsletter::DiscardRunJournal(journal_path);
      return;
    }
  }
  die(kill.point == Point::BeforeJournal);
  newsletter::TRunJournal journal(journal_path, run, before);
  die(kill.point == Point::AfterJournalBegun);

  auto mailer = newsletter::MakeSmtpMailer();
  int message = -1;
  mailer->OnSending = [&] { ++message; };
  mailer->OnProgress = [&](long long done, long long total) {
    die(kill.point == Point::DuringData && message == kill.at && done > 0 && done < total);
  };
  mailer->SetSender("Garden Club", "owner@example.org");
  mailer->SetServer(server);
  mailer->SetTimeOut(20);
  mailer->SetBody(body);
  mailer->SetSubject("Spring news");
  newsletter::SendRun send(to_send);
  int settled = 0;
  send.SetServedHook([&](const std::vector<std::string>& served) {
    die(kill.point == Point::BeforeRecording && settled == kill.at);
    journal.Served(served);
    die(kill.point == Point::AfterRecording && settled == kill.at);
    ++settled;
  });
  send.Run(*mailer, grouped ? newsletter::SendMode::Grouped : newsletter::SendMode::Single, "owner@example.org");
  die(kill.point == Point::BeforeRemoval);
  journal.Finish();
}

class RunJournalKill : public ::testing::Test {
 protected:
  // A list of its own for each round, so one server serves them all.
  std::vector<std::string> Readers(const std::string& round, int n) const {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(round + "-reader" + std::to_string(i) + "@example.org");
    return out;
  }
  // Copies each subscriber got: envelope recipients of every delivery so
  // far, the list's return address aside.
  std::map<std::string, int> Copies(size_t at_least) const {
    std::map<std::string, int> copies;
    for (const auto& d : sink.WaitForDeliveries(at_least, 10000))
      for (const auto& r : d.rcpt_to)
        if (r != "owner@example.org") copies[r]++;
    return copies;
  }
  // The journal is readable or gone, and members.usr is as written.
  void ExpectNothingLost(const std::string& members_text) {
    EXPECT_NO_THROW(newsletter::ReadRunJournal(journal_path));
    ASSERT_TRUE(testsupport::Exists(members_path));
    EXPECT_EQ(testsupport::ReadFile(members_path), members_text);
  }
  std::vector<std::string> Served() {
    auto journal = newsletter::ReadRunJournal(journal_path);
    return journal ? journal->served : std::vector<std::string>{};
  }

  testsupport::SmtpSink sink;
  testsupport::TempDir dir;
  std::string members_path = dir / "members.usr";
  std::string journal_path = dir / "run.journal";
  std::vector<std::string> small_body = {"Dear readers,", "the tulips are out."};
};

}  // namespace

TEST_F(RunJournalKill, KilledAtEachPointAndResumedServesEveryoneOnce) {
  // Long enough that its data goes out in more than one piece.
  std::vector<std::string> big_body(6000, "The tulips are out, the roses will follow, come and see them.");
  const struct {
    const char* point;
    bool grouped;
    std::vector<Kill> kills;  // one per attempt; the attempt after the last runs to its end
    int twice;                // how many subscribers the gap serves twice
  } cases[] = {
      {"before the journal is written", true, {{Point::BeforeJournal}}, 0},
      {"journal begun, nothing sent", true, {{Point::AfterJournalBegun}}, 0},
      {"during the second message's data", true, {{Point::DuringData, 1}}, 0},
      {"second group recorded", true, {{Point::AfterRecording, 1}}, 0},
      {"last group recorded, journal not yet removed", true, {{Point::BeforeRemoval}}, 0},
      {"killed again in the resumed run's first message", true, {{Point::AfterRecording, 0}, {Point::DuringData, 0}}, 0},
      {"three kills in a row", true,
       {{Point::AfterRecording, 0}, {Point::AfterJournalBegun}, {Point::AfterRecording, 0}}, 0},
      {"the one message recorded", false, {{Point::AfterRecording, 0}}, 0},
      {"the one message during its data", false, {{Point::DuringData, 0}}, 0},
      // The gap: the server has the second group, the journal does not.
      {"second message taken, not yet recorded", true, {{Point::BeforeRecording, 1}}, 5},
  };
  int round = 0;
  size_t delivered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    const std::string name = "t" + std::to_string(round++);
    const auto readers = Readers(name, 12);
    const std::string members_text = lists::EntriesText(readers);
    testsupport::WriteFile(members_path, members_text);
    newsletter::DiscardRunJournal(journal_path);
    for (const Kill& kill : c.kills) {
      EXPECT_FALSE(testsupport::KillHarness::RunUntilKilled(
          [&] { SendOrResume(sink.address(), members_path, journal_path, c.grouped, big_body, kill); }));
      ExpectNothingLost(members_text);
    }
    EXPECT_TRUE(testsupport::KillHarness::RunUntilKilled(
        [&] { SendOrResume(sink.address(), members_path, journal_path, c.grouped, big_body, {}); }));
    EXPECT_FALSE(testsupport::Exists(journal_path)) << "a finished run removes its journal";
    EXPECT_EQ(testsupport::ReadFile(members_path), members_text);

    delivered += readers.size() + static_cast<size_t>(c.twice);
    auto copies = Copies(0);
    // Deliveries of this round only, waiting until all have arrived.
    for (int waited = 0; waited < 100; ++waited) {
      size_t count = 0;
      for (const auto& r : readers) count += static_cast<size_t>(copies[r]);
      if (count >= readers.size() + static_cast<size_t>(c.twice)) break;
      ::usleep(50000);
      copies = Copies(0);
    }
    int twice = 0;
    for (const auto& r : readers) {
      EXPECT_GE(copies[r], 1) << r << " never got it";
      EXPECT_LE(copies[r], 2) << r;
      twice += copies[r] == 2;
    }
    EXPECT_EQ(twice, c.twice);
  }
}

// Kills at random moments, each followed by a resume, until a run finishes.
TEST_F(RunJournalKill, KilledAtRandomMomentsAndResumedServesEveryoneOnce) {
  // How long one whole run takes here, so the kills fall anywhere in it.
  testsupport::WriteFile(members_path, lists::EntriesText(Readers("measure", 17)));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(testsupport::KillHarness::RunUntilKilled(
      [&] { SendOrResume(sink.address(), members_path, journal_path, true, small_body, {}); }));
  const long run_us = std::max<long>(
      1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  Copies(4);

  testsupport::KillHarness harness(20261213);
  const int kRounds = 12;
  int kills = 0, gaps = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const bool grouped = round % 4 != 3;
    const auto readers = Readers("r" + std::to_string(round), 17);
    const std::string members_text = lists::EntriesText(readers);
    testsupport::WriteFile(members_path, members_text);
    newsletter::DiscardRunJournal(journal_path);
    // The transaction under way at each kill: the first group of what the
    // journal leaves unserved (all of it in one message).
    std::map<std::string, int> under_way;
    bool finished = false, journal_seen = false;
    for (int attempt = 0; attempt < 6 && !finished; ++attempt) {
      finished = harness.KillOnceWithin(
          run_us, [&] { SendOrResume(sink.address(), members_path, journal_path, grouped, small_body, {}); });
      ExpectNothingLost(members_text);
      if (finished) break;
      ++kills;
      // No journal after the kill: either the run had not written it yet
      // (nothing sent) or it had removed it, its work done, and the kill
      // came before the child's exit. The journal is written before the
      // first message and only a finished run removes it, so a delivery,
      // or a journal an earlier kill left, tells the second case: then no
      // stopped run is left to resume.
      if (testsupport::Exists(journal_path)) {
        journal_seen = true;
      } else {
        const auto copies = Copies(0);
        bool delivered = journal_seen;
        for (const auto& r : readers) delivered = delivered || copies.count(r) > 0;
        if (delivered) {
          finished = true;
          break;
        }
      }
      const auto left = newsletter::NotYetServed(readers, Served());
      const size_t group = grouped ? std::min<size_t>(newsletter::SendRun::kGroupSize, left.size()) : left.size();
      for (size_t i = 0; i < group; ++i) under_way[left[i]]++;
    }
    if (!finished) {
      EXPECT_TRUE(testsupport::KillHarness::RunUntilKilled(
          [&] { SendOrResume(sink.address(), members_path, journal_path, grouped, small_body, {}); }));
    }
    EXPECT_FALSE(testsupport::Exists(journal_path));

    std::map<std::string, int> copies;
    for (int waited = 0; waited < 100; ++waited) {
      copies = Copies(0);
      size_t count = 0;
      for (const auto& r : readers) count += static_cast<size_t>(copies[r] > 0);
      if (count == readers.size()) break;
      ::usleep(50000);
    }
    for (const auto& r : readers) {
      EXPECT_GE(copies[r], 1) << r << " never got it";
      // More than one copy only through the gap, once per kill that fell
      // while this subscriber's transaction was under way.
      EXPECT_LE(copies[r], 1 + under_way[r]) << r;
      gaps += copies[r] > 1;
    }
  }
  RecordProperty("kills", kills);
  RecordProperty("subscribers_served_twice_through_the_gap", gaps);
  EXPECT_GT(kills, 0);
}
