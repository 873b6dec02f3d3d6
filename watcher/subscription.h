// What the watcher does with the requests found in one cycle: subscribers are
// added to or removed from the list's members.usr, answered with the list's
// reply text, and their mail is marked for deletion.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/schema.h"

namespace watcher {

using settings::TListSettings;

// One reply to send: the body from file, to address, from the list's owner.
struct TReply {
  std::string file;
  std::string subject;
  std::string address;
  std::string sender_address;
  std::string sender_name;
};

class TSubscriptionProcessor {
 public:
  std::string data_folder;
  // Adds a line to the log (the time is put in front there).
  std::function<void(const std::string& text)> Log;
  std::function<void(int message)> MarkForDelete;
  // Sends one reply; raises when it cannot.
  std::function<void(const TReply& reply)> SendReply;

  // Subscribers added to and deleted from a list since the program started:
  // a request that changes nothing (already subscribed, not subscribed) is
  // logged as such, not counted and not answered.
  int AddedCount = 0;
  int DeletedCount = 0;

  // from: the message's From header value. A From that gives no address is
  // logged and the request skipped (still marked when the list deletes
  // handled mail). Each raises on failure; what was done before the failure
  // (a subscriber appended, a mark) stays done.
  void Subscribe(const TListSettings& list, int message, std::string_view from);
  void Unsubscribe(const TListSettings& list, int message, std::string_view from);

 private:
  std::optional<std::string> Requester(std::string_view from) const;
};

// The header values of one waiting message that requests are judged by.
struct TRequestMail {
  std::string subject;
  std::string from;
};

// Tests every message against every list, lists in the given order, and hands
// each match to the processor: subscribe first, then, independently,
// unsubscribe. read_list gives a list's settings at the start of its turn.
// stop is asked before each request; when it answers true the walk ends
// there. A failure ends the walk by propagating.
void WalkRequests(const std::vector<std::string>& list_names, const std::vector<TRequestMail>& mails,
                  const std::function<TListSettings(const std::string&)>& read_list,
                  TSubscriptionProcessor& processor, const std::function<bool()>& stop);

}  // namespace watcher
