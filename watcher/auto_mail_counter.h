// The watcher's daily limit of automatic mails per address ("autoreplies.txt"
// in the data folder): however many requests name an address, over every
// list and across cycles and restarts, it gets at most a few mails a day,
// so nobody can use the watcher to flood a third party. The file:
//
//   <day, YYYY-MM-DD> CR LF
//   <count> TAB <address> CR LF ...
//
// A file of another day counts as empty (the counts start again each day).
// Changed through the rules of members.usr (its own lock, an atomic
// replacement); a damaged file counts as empty rather than stopping a cycle.
#pragma once

#include <string>

namespace watcher {

class TAutoMailCounter {
 public:
  static constexpr int kDailyLimit = 5;

  explicit TAutoMailCounter(std::string path, int limit = kDailyLimit) : path_(std::move(path)), limit_(limit) {}
  int Limit() const { return limit_; }

  // Counts one more mail to the address on that day and answers true, or
  // answers false (and counts nothing) when it has had the limit already.
  // Counted before the mail goes out: a mail that then fails still counts,
  // which errs on the side of the receiver.
  bool Take(const std::string& address, const std::string& day);
  // The mails counted for the address on that day.
  int Count(const std::string& address, const std::string& day) const;

 private:
  std::string path_;
  int limit_;
};

}  // namespace watcher
