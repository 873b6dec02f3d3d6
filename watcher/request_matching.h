// Which lists a request mail is meant for: its subject against the lists'
// subscribe and unsubscribe keywords.
#pragma once

#include <string_view>

namespace watcher {

// True when subject and keyword are the same text once the letters a to z are
// upper-cased. Nothing is trimmed: the subject comes trimmed from the header
// reader, so a keyword with a stray blank matches nothing, and a subject with
// more words than the keyword is not a request. Other letters must agree
// exactly, as the footer that tells readers what to send is plain ASCII.
bool SubjectMatches(std::string_view subject, std::string_view keyword);

// A message is tested against both keywords independently: a list whose two
// keywords are equal sees one mail as both requests.
struct TRequestKinds {
  bool subscribe = false;
  bool unsubscribe = false;
  bool operator==(const TRequestKinds&) const = default;
};

TRequestKinds MatchRequest(std::string_view subject, std::string_view subscribe_keyword,
                           std::string_view unsubscribe_keyword);

}  // namespace watcher
