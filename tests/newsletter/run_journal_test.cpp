// The run journal without a window: what it keeps, what it forgives (a line
// cut short by a kill) and what it refuses (anything else it cannot read),
// and which subscribers a resumed run still has to serve.
#include "newsletter/run_journal.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/test_support.h"

using newsletter::ERunJournalError;
using newsletter::ReadRunJournal;
using newsletter::RunIdentity;
using newsletter::TRunJournal;

namespace {

RunIdentity Spring() {
  return {.list = "News", .subject = "Spring news", .mode = "grouped", .content = "abc123",
          .started = 1796000000, .total = 12};
}

const char kHeader[] =
    "Penwright run journal 1\nlist News\nsubject Spring news\nmode grouped\ncontent abc123\n"
    "started 1796000000\ntotal 12\n";

}  // namespace

// Entries and subjects are arbitrary bytes of a user's file: none of them
// may break a line of the journal or come back changed.
TEST(RunJournal, WhatIsRecordedReadsBackUnchanged) {
  testsupport::TempDir dir;
  const std::string path = dir / "run.journal";
  RunIdentity run = Spring();
  run.subject = "100% Frühling\tnews\r\nBcc: evil@example.org";
  run.list = "Garden Club";
  const std::vector<std::string> earlier = {"ann@example.org", " padded@example.org "};
  const std::vector<std::string> now = {"Bob <bob@example.org>", "just-a-name", "%41@example.org",
                                        "line\rbreak@example.org", "zoë@example.org"};
  {
    TRunJournal journal(path, run, earlier);
    journal.Served({now[0], now[1]});
    journal.Served({});
    journal.Served({now[2], now[3], now[4]});
    EXPECT_EQ(journal.ServedHere(), 5u);
  }  // not finished: the journal stays
  const auto read = ReadRunJournal(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->run, run);
  std::vector<std::string> all = earlier;
  all.insert(all.end(), now.begin(), now.end());
  EXPECT_EQ(read->served, all);
  // One record a line, whatever the values held.
  const std::string bytes = testsupport::ReadFile(path);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 7 + 7);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST(RunJournal, FinishRemovesItAndANewRunReplacesAnOldOne) {
  testsupport::TempDir dir;
  const std::string path = dir / "run.journal";
  {
    TRunJournal first(path, Spring());
    first.Served({"ann@example.org"});
  }
  RunIdentity resumed = Spring();
  resumed.content = "changed";
  TRunJournal second(path, resumed, {"ann@example.org"});
  second.Served({"bob@example.org"});
  auto read = ReadRunJournal(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->run.content, "changed");
  EXPECT_EQ(read->served, (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
  second.Finish();
  EXPECT_FALSE(testsupport::Exists(path));
  EXPECT_FALSE(ReadRunJournal(path));
  EXPECT_TRUE(newsletter::DiscardRunJournal(path));  // nothing there is no failure
}

TEST(RunJournal, AJournalThatCannotBeWrittenStopsBeforeAnythingIsSent) {
  testsupport::TempDir dir;
  EXPECT_THROW(TRunJournal(dir / "no such folder/run.journal", Spring()), platform::EInOutError);
}

// What a kill or a damaged disk can leave. A line without its LF was being
// written when the program died: it is dropped, the rest counts. Anything
// else that cannot be read is reported, never taken for an empty journal
// (which would send everyone the newsletter again).
TEST(RunJournal, ReadingForgivesATornLastLineAndReportsCorruption) {
  const std::string h = kHeader;
  const struct {
    const char* fault;
    std::string bytes;
    bool corrupt;
    std::vector<std::string> served;
  } cases[] = {
      {"killed before the first transaction", h, false, {}},
      {"killed while recording a group", h + "served ann@example.org\nserved bob@exa", false, {"ann@example.org"}},
      {"killed right after the key", h + "served ann@example.org\nserved", false, {"ann@example.org"}},
      {"a later version's extra line", h + "pacing 30\nserved ann@example.org\n", false, {"ann@example.org"}},
      {"an empty entry", h + "served \n", false, {""}},
      {"empty file", "", true, {}},
      {"not a journal at all", "ann@example.org\r\nbob@example.org\r\n", true, {}},
      {"header without its total", "Penwright run journal 1\nlist News\ncontent abc\n", true, {}},
      {"header cut short (never written by a run)", "Penwright run journal 1\nlist Ne", true, {}},
      {"zeros a crash left, then a line end", h + std::string(16, '\0') + "\n", true, {}},
      {"a record without a value", h + "served\n", true, {}},
      {"a broken escape", h + "served ann%4@example.org\n", true, {}},
      {"an escape cut at the end", h + "served ann%4\n", true, {}},
      {"a raw carriage return", h + "served ann@example.org\r\n", true, {}},
      {"a total that is not a number", "Penwright run journal 1\nlist News\ncontent a\ntotal many\n", true, {}},
      {"a start that is not a number", h + "started -5\n", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    testsupport::TempDir dir;
    const std::string path = dir / "run.journal";
    testsupport::WriteFile(path, c.bytes);
    testsupport::WriteFile(dir / "members.usr", "ann@example.org\r\n");
    if (c.corrupt) {
      try {
        ReadRunJournal(path);
        ADD_FAILURE() << "read as a journal";
      } catch (const ERunJournalError& e) {
        EXPECT_NE(std::string(e.what()).find("run.journal"), std::string::npos) << e.what();
      }
    } else {
      const auto read = ReadRunJournal(path);
      ASSERT_TRUE(read);
      EXPECT_EQ(read->run.list, "News");
      EXPECT_EQ(read->run.total, 12);
      EXPECT_EQ(read->served, c.served);
    }
    // Reading changes nothing, beside it neither.
    EXPECT_EQ(testsupport::ReadFile(path), c.bytes);
    EXPECT_EQ(testsupport::ReadFile(dir / "members.usr"), "ann@example.org\r\n");
  }
}

// A resumed run serves the list as it is now, less whom the stopped run
// reached, matched as the list matches subscribers.
TEST(RunJournal, NotYetServedMatchesSubscribersAsTheListDoes) {
  const struct {
    const char* why;
    std::vector<std::string> entries, served, left;
  } cases[] = {
      {"nobody served yet", {"a@x.org", "b@x.org"}, {}, {"a@x.org", "b@x.org"}},
      {"the order of the list is kept", {"c@x.org", "a@x.org", "b@x.org"}, {"a@x.org"}, {"c@x.org", "b@x.org"}},
      {"capitals changed since", {"Ann@Example.ORG", "bob@x.org"}, {"ann@example.org"}, {"bob@x.org"}},
      {"blanks around an entry", {" ann@x.org", "bob@x.org "}, {"ann@x.org ", " bob@x.org"}, {}},
      {"joined after the run stopped", {"a@x.org", "new@x.org"}, {"a@x.org"}, {"new@x.org"}},
      {"left after the run stopped", {"b@x.org"}, {"a@x.org", "gone@x.org"}, {"b@x.org"}},
      {"an entry without an address", {"just-a-name", "a@x.org"}, {"just-a-name"}, {"a@x.org"}},
      {"everyone served", {"a@x.org", "b@x.org"}, {"b@x.org", "a@x.org"}, {}},
      {"a similar address is another subscriber", {"ann@x.org", "ann@x.org.uk", "an@x.org"}, {"ann@x.org"},
       {"ann@x.org.uk", "an@x.org"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(newsletter::NotYetServed(c.entries, c.served), c.left);
  }
}

TEST(RunJournal, NotYetServedStaysFastOnBigLists) {
  std::vector<std::string> entries, served;
  for (int i = 0; i < 20000; ++i) entries.push_back("reader" + std::to_string(i) + "@example.org");
  for (int i = 0; i < 20000; i += 2) served.push_back("READER" + std::to_string(i) + "@EXAMPLE.ORG");
  const auto left = newsletter::NotYetServed(entries, served);
  ASSERT_EQ(left.size(), 10000u);
  EXPECT_EQ(left.front(), "reader1@example.org");
}

// The fingerprint tells a changed newsletter from the one a run sent.
TEST(RunJournal, FingerprintChangesWithWhatIsSent) {
  testsupport::TempDir dir;
  const std::string photo = dir / "photo.bin";
  testsupport::WriteFile(photo, "first picture");
  const std::vector<std::string> body = {"Dear readers,", "the tulips are out."};
  const std::string base = newsletter::ContentFingerprint("Spring", body, {photo});
  EXPECT_EQ(base.size(), 64u);
  EXPECT_EQ(newsletter::ContentFingerprint("Spring", body, {photo}), base);
  const struct {
    const char* change;
    std::string subject;
    std::vector<std::string> body;
    std::vector<std::string> attachments;
  } changed[] = {
      {"subject", "Summer", body, {photo}},
      {"a body line", "Spring", {"Dear readers,", "the roses are out."}, {photo}},
      {"a line moved across the break", "Spring", {"Dear readers, the", "tulips are out."}, {photo}},
      {"a line added", "Spring", {"Dear readers,", "the tulips are out.", ""}, {photo}},
      {"attachment dropped", "Spring", body, {}},
      {"the subject's end moved into the body", "Sprin", {"gDear readers,", "the tulips are out."}, {photo}},
  };
  for (const auto& c : changed) {
    SCOPED_TRACE(c.change);
    EXPECT_NE(newsletter::ContentFingerprint(c.subject, c.body, c.attachments), base);
  }
  testsupport::WriteFile(photo, "second picture");
  EXPECT_NE(newsletter::ContentFingerprint("Spring", body, {photo}), base) << "the attachment's bytes changed";
}
