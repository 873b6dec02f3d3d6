/*
 * Tests a mail's subject against a list's two keywords, each test on its own, by comparing the
 * whole strings once both are upper-cased as ASCII.
 */
#include "watcher/request_matching.h"

#include "platform/text.h"

namespace watcher {

bool SubjectMatches(std::string_view subject, std::string_view keyword) {
  return platform::UpperCaseAscii(subject) == platform::UpperCaseAscii(keyword);
}

TRequestKinds MatchRequest(std::string_view subject, std::string_view subscribe_keyword,
                           std::string_view unsubscribe_keyword) {
  TRequestKinds kinds;
  kinds.subscribe = SubjectMatches(subject, subscribe_keyword);
  kinds.unsubscribe = SubjectMatches(subject, unsubscribe_keyword);
  return kinds;
}

}  // namespace watcher
