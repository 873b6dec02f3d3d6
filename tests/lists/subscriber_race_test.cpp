// Penwright and sifter changing one list at the same time, each in a process
// of its own, for thousands of changes: no change of either is ever lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "lists/subscriber_file.h"
#include "support/test_support.h"

namespace lists {
namespace {

using Mine = std::set<std::string>;

// One program's side: its own addresses (a prefix no other side uses) and
// one change of its kind, chosen at random, that keeps `mine` as the set of
// its addresses the file must hold afterwards.
struct Side {
  const char* name;
  const char* prefix;
  std::function<void(TSubscriberFile&, std::mt19937&, Mine&)> change;
};

std::string Address(const char* prefix, unsigned i) { return prefix + std::to_string(i) + "@example.org"; }

// An address of the side's pool of 60, inside or outside `mine` as asked;
// empty when there is none such.
std::string Pick(std::mt19937& rng, const char* prefix, const Mine& mine, bool inside) {
  std::vector<std::string> candidates;
  for (unsigned i = 0; i < 60; ++i) {
    const std::string a = Address(prefix, i);
    if (mine.count(a) == (inside ? 1u : 0u)) candidates.push_back(a);
  }
  if (candidates.empty()) return {};
  return candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(rng)];
}

// Penwright applies each of its edits to the file as it is: add, delete,
// modify, import of a few addresses, and the load of a list selection,
// which sorts and rewrites the whole file, the watcher's lines included.
void PenwrightChange(TSubscriberFile& file, std::mt19937& rng, Mine& mine) {
  const char* const p = "pen";
  switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    case 0:
      if (const std::string a = Pick(rng, p, mine, false); !a.empty() && file.Add(a)) mine.insert(a);
      break;
    case 1:
      if (const std::string a = Pick(rng, p, mine, true); !a.empty()) {
        file.Remove(a);
        mine.erase(a);
      }
      break;
    case 2: {
      const std::string from = Pick(rng, p, mine, true), to = Pick(rng, p, mine, false);
      if (from.empty() || to.empty()) break;
      file.Apply([&](std::string& text, bool) {
        Entries lines = SubscriberLines(text);
        std::replace(lines.begin(), lines.end(), from, to);
        text = EntriesText(lines);
        return true;
      });
      mine.erase(from);
      mine.insert(to);
      break;
    }
    case 3: {
      Entries imported;
      Mine after = mine;
      for (int k = 0; k < 3; ++k) {
        if (const std::string a = Pick(rng, p, after, false); !a.empty()) {
          imported.push_back(a);
          after.insert(a);
        }
      }
      file.Append(imported);
      mine = after;
      break;
    }
    default:
      file.Load();
  }
}

// The watcher adds a subscriber unless present and removes one, present or
// not, as requests come.
void SifterChange(TSubscriberFile& file, std::mt19937& rng, Mine& mine) {
  const std::string a = Address("sift", std::uniform_int_distribution<unsigned>(0, 59)(rng));
  if (std::bernoulli_distribution(0.55)(rng)) {
    file.Add(a);
    mine.insert(a);
  } else {
    file.Remove(a);
    mine.erase(a);
  }
}

// What the file holds of the side's own addresses, sorted, duplicates kept.
Entries OwnEntries(const Entries& entries, const std::string& prefix) {
  Entries own;
  for (const std::string& e : entries) {
    if (e.rfind(prefix, 0) == 0) own.push_back(e);
  }
  std::sort(own.begin(), own.end());
  return own;
}

// Runs in the child: `changes` changes, each checked against the file right
// after it, then `mine` written to `result`. Never returns.
[[noreturn]] void RunSide(const Side& side, const std::string& members, const std::string& result, int changes,
                          unsigned seed, int start_fd) {
  char c;
  (void)!::read(start_fd, &c, 1);  // both sides start together
  try {
    TSubscriberFile file(members);
    std::mt19937 rng(seed);
    Mine mine;
    for (int i = 0; i < changes; ++i) {
      side.change(file, rng, mine);
      const Entries own = OwnEntries(file.Read(), side.prefix);
      if (own != Entries(mine.begin(), mine.end())) {
        std::fprintf(stderr, "%s, change %d: the file holds %zu of its addresses, %zu expected\n", side.name, i,
                     own.size(), mine.size());
        ::_exit(1);
      }
    }
    std::string text;
    for (const std::string& a : mine) text += a + "\n";
    testsupport::WriteFile(result, text);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", side.name, e.what());
    ::_exit(2);
  }
  ::_exit(0);
}

TEST(SubscriberRace, PenwrightAndSifterAtOnceLoseNoChange) {
  testsupport::TempDir dir;
  const std::string members = dir / "members.usr";
  testsupport::WriteFile(members, "");
  const Side sides[] = {
      {"penwright", "pen", PenwrightChange},
      {"sifter", "sift", SifterChange},
  };
  const int kChanges = 2000;

  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  unsigned seed = 1515;
  for (const Side& side : sides) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      RunSide(side, members, dir / side.name, kChanges, seed, start[0]);
    }
    children.push_back(pid);
    ++seed;
  }
  ::close(start[0]);
  ::close(start[1]);  // the end of the pipe starts both

  bool all_done = true;
  for (size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ::waitpid(children[i], &status, 0);
    const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(done) << sides[i].name << " found a change of its own lost or failed (status " << status << ")";
    all_done = all_done && done;
  }
  if (!all_done) return;
  Entries expected;
  for (const Side& side : sides) {
    for (const std::string& a : SubscriberLines(testsupport::ReadFile(dir / side.name))) expected.push_back(a);
  }
  std::sort(expected.begin(), expected.end());
  Entries held = SubscriberLines(testsupport::ReadFile(members));
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, expected);
}

}  // namespace
}  // namespace lists
