// The permanent delivery failures counted against a list's subscribers
// ("bounces.txt" in the list folder): one line per counted report,
//
//   <address> TAB <day, YYYY-MM-DD> TAB <the report's identity> CR LF
//
// A report is counted once however often it is read (a mailbox whose
// handled mail is not deleted shows it every cycle), and an address is
// judged by the number of different days its failures came on, so one bad
// night of a receiving server is not three strikes. Only the watcher writes
// the file, through the rules of members.usr (its own lock, "bounces.lck",
// and an atomic replacement); lines that do not read are dropped at the
// next change.
#pragma once

#include <string>

namespace lists {

class TBounceRecord {
 public:
  explicit TBounceRecord(std::string path) : path_(std::move(path)) {}

  // Counts the report's failure for the address on that day, unless this
  // report was counted for it before. Answers the number of different days
  // with a counted failure of the address afterwards. Addresses compare
  // without regard to case; recorded (when given) tells whether the report
  // was new. An address or identity holding a tab or a line end is refused
  // (std::invalid_argument).
  int Count(const std::string& address, const std::string& day, const std::string& report,
            bool* recorded = nullptr);
  // The number of different days counted for the address now.
  int Days(const std::string& address) const;
  // Takes out every line of the address (it left the list).
  void Forget(const std::string& address);

 private:
  std::string path_;
};

}  // namespace lists
