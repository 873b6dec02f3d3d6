// Double opt-in: a request of a list that confirms is kept as pending and
// answered with a confirmation mail carrying a random code; a later mail
// from the same address with that code does what was asked.
#include "lists/entries.h"
#include "lists/pending_requests.h"
#include "settings/confirmation_texts.h"
#include "settings/data_layout.h"
#include "watcher/confirmation_token.h"
#include "watcher/mail_identity.h"
#include "watcher/subscription.h"

namespace watcher {

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
// Stands for the mail that asked when it is to be forgotten.
constexpr char kNoMail[] = "-";

std::string Kind(bool unsubscribe) { return unsubscribe ? "unsubscribe" : "subscribe"; }

}  // namespace

void TSubscriptionProcessor::RequestConfirmation(const TListSettings& list, bool unsubscribe,
                                                 const std::string& address, const TRequestMail& mail) {
  if (!SendReply) return;
  lists::TPendingRequests pending(datafolder::PendingRequests(data_folder, list.name));
  const std::string request = MailIdentity(mail.headers);
  if (pending.HasRequest(request)) {
    // The same request mail once more ("Delete" off): it had its mail.
    if (Log) Log(" CNF - " + address + " was asked to confirm already");
    return;
  }
  // Counted first: a request over the daily limit leaves nothing pending.
  if (!MayMail(address)) return;
  const std::string token = pending.Put(address, unsubscribe, NewConfirmationToken(), Time(), request);
  TReply reply{unsubscribe ? datafolder::ConfirmUnsubscribeText(data_folder, list.name)
                           : datafolder::ConfirmSubscribeText(data_folder, list.name),
               ConfirmationSubject(token), address, list.return_email, list.senders_name};
  reply.default_body = settings::DefaultConfirmationText(unsubscribe);
  // The answer must reach the watched mailbox, which need not be the
  // owner's address the mail comes from.
  if (!monitor_address.empty() && !lists::SameEntry(monitor_address, list.return_email)) {
    reply.headers.push_back("Reply-To: " + monitor_address);
  }
  try {
    Answer(std::move(reply), mail);
  } catch (...) {
    // Not sent: the same request mail, read again, must bring it.
    try {
      pending.Put(address, unsubscribe, token, Time(), kNoMail);
    } catch (const std::exception&) {
      // The request expires unconfirmed; the failure to report is the send's.
    }
    throw;
  }
  // Said once it went: a refused mail is the reply sender's error line.
  if (Log) Log(" CNF - Confirmation to " + Kind(unsubscribe) + " sent to " + address);
  ++ConfirmationsSent;
}

void TSubscriptionProcessor::ExpireRequests(const TListSettings& list) {
  const int64_t cutoff = Time() - list.safety.confirmation_days * kSecondsPerDay;
  for (const lists::TPendingRequest& r :
       lists::TPendingRequests(datafolder::PendingRequests(data_folder, list.name)).RemoveOlderThan(cutoff)) {
    if (Log) Log(" CNF - Request to " + Kind(r.unsubscribe) + " " + r.address + " expired unconfirmed");
    ++Expired;
  }
}

void TSubscriptionProcessor::Confirm(const std::vector<TListSettings>& lists, int message,
                                     const TRequestMail& mail) {
  const std::optional<std::string> token = TokenInSubject(mail.subject);
  if (!token) return;
  auto mark = [&](const TListSettings* only) {
    if (!MarkForDelete) return;
    for (const TListSettings& list : lists) {
      if ((!only || &list == only) && list.delete_mail) {
        MarkForDelete(message);
        return;
      }
    }
  };
  const std::optional<std::string> requester = Requester(mail.from);
  if (!requester || Automatic(mail, *requester)) {
    mark(nullptr);
    return;
  }
  const std::string& address = *requester;
  for (const TListSettings& list : lists) {
    lists::TPendingRequests pending(datafolder::PendingRequests(data_folder, list.name));
    const std::optional<lists::TPendingRequest> request = pending.Find(*token);
    if (!request) continue;
    mark(&list);
    if (!lists::SameEntry(request->address, address)) {
      // Only the address that was asked may answer: a code passed on, or
      // guessed, confirms nothing for anyone else.
      if (Log) Log(" CNF - Code from " + address + " belongs to another address, nothing done");
      return;
    }
    if (request->time < Time() - list.safety.confirmation_days * kSecondsPerDay) {
      pending.Remove(*token);
      if (Log) Log(" CNF - Request to " + Kind(request->unsubscribe) + " " + address + " expired unconfirmed");
      ++Expired;
      return;
    }
    if (Log) Log(" CNF - " + address + " confirmed the request to " + Kind(request->unsubscribe));
    ++Confirmed;
    // The list changes before the request goes: a crash between the two
    // leaves a request whose repetition changes nothing, never a lost one.
    if (request->unsubscribe) {
      RemoveNow(list, address, mail);
    } else {
      AddNow(list, -1, address, mail);
    }
    pending.Remove(*token);
    return;
  }
  if (Log) Log(" CNF - Unknown or expired code from " + address + ", nothing done");
  mark(nullptr);
}

}  // namespace watcher
