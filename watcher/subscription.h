// What the watcher does with the requests found in one cycle: subscribers are
// added to or removed from the list's members.usr, answered with the list's
// reply text, and their mail is marked for deletion. Lists that ask for it
// have each request confirmed first, and count the delivery reports of the
// watched mailbox against their subscribers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/headers.h"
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
  // Header lines of their own ("Auto-Submitted: auto-replied", ...).
  std::vector<std::string> headers = {};
  // The body when the file does not exist; without it a missing file fails.
  std::optional<std::string> default_body = std::nullopt;
};

// The header values of one waiting message that requests are judged by.
struct TRequestMail {
  std::string subject;
  std::string from;
  // Every header line: whether a robot sent it, whether it is a delivery
  // report, and what a reply refers to.
  mail::TmsHeaders headers = {};
};

class TSubscriptionProcessor {
 public:
  std::string data_folder;
  // The watched mailbox's address ("Monitor"): confirmation mails ask to be
  // answered there. Empty: they are answered to the list's owner address.
  std::string monitor_address;
  // Adds a line to the log (the time is put in front there).
  std::function<void(const std::string& text)> Log;
  std::function<void(int message)> MarkForDelete;
  // Sends one reply; raises when it cannot.
  std::function<void(const TReply& reply)> SendReply;
  // The whole text of a message in the mailbox, for the delivery reports,
  // which alone are read whole; raises when it cannot.
  std::function<std::string(int message)> FetchMessage;
  // Seconds since 1970; the system's clock when empty.
  std::function<int64_t()> Now;

  // Since the program started. Subscribers added to and deleted from a
  // list: a request that changes nothing (already subscribed, not
  // subscribed) is logged as such, not counted and not answered.
  int AddedCount = 0;
  int DeletedCount = 0;
  int ConfirmationsSent = 0;
  int Confirmed = 0;
  int Expired = 0;          // pending requests that ran out unconfirmed
  int RepliesWithheld = 0;  // to automatic mail, or over the daily limit
  int BouncesCounted = 0;   // permanent failures counted against a subscriber
  int BouncesRemoved = 0;   // subscribers removed for bouncing

  // A From that gives no address is logged and the request skipped (still
  // marked when the list deletes handled mail); so is mail a robot sent
  // (AutomaticMailReason). Each raises on failure; what was done before
  // the failure (a subscriber appended, a mark) stays done.
  void Subscribe(const TListSettings& list, int message, const TRequestMail& mail);
  void Unsubscribe(const TListSettings& list, int message, const TRequestMail& mail);
  // A mail whose subject carries a confirmation code (TokenInSubject),
  // looked up in the pending requests of these lists (those that confirm).
  void Confirm(const std::vector<TListSettings>& lists, int message, const TRequestMail& mail);
  // Takes out the list's pending requests older than its confirmation days.
  void ExpireRequests(const TListSettings& list);
  // A mail whose headers mark it as a delivery report: read whole, and its
  // failed recipients judged against these lists (those handling bounces).
  void Bounce(const std::vector<TListSettings>& lists, int message, const TRequestMail& mail);

 private:
  std::optional<std::string> Requester(std::string_view from) const;
  // Logs and counts an automatic mail; true when it is one.
  bool Automatic(const TRequestMail& mail, const std::string& address);
  // message: marked for deletion once the list changed (-1: none).
  void AddNow(const TListSettings& list, int message, const std::string& address, const TRequestMail& mail);
  void RemoveNow(const TListSettings& list, const std::string& address, const TRequestMail& mail);
  // Asks the requester to confirm: a pending request and a confirmation mail.
  void RequestConfirmation(const TListSettings& list, bool unsubscribe, const std::string& address,
                           const TRequestMail& mail);
  // Counts the mail against the address's daily limit, or logs and counts
  // it as withheld: true when it may go.
  bool MayMail(const std::string& address);
  // Sends reply as an answer to mail (its references, Auto-Submitted).
  void Answer(TReply reply, const TRequestMail& mail);
  bool IsMember(const TListSettings& list, const std::string& address) const;
  int64_t Time() const;
  std::string Day() const;  // today, local time, YYYY-MM-DD
};

// Tests every message against every list, lists in the given order, and hands
// each match to the processor: subscribe first, then, independently,
// unsubscribe. read_list gives a list's settings at the start of its turn.
// Then, for the lists that confirm requests, the mails with a confirmation
// code, and for those that handle bounces, the delivery reports. stop is
// asked before each request; when it answers true the walk ends there. A
// failure ends the walk by propagating.
void WalkRequests(const std::vector<std::string>& list_names, const std::vector<TRequestMail>& mails,
                  const std::function<TListSettings(const std::string&)>& read_list,
                  TSubscriptionProcessor& processor, const std::function<bool()>& stop);

}  // namespace watcher
