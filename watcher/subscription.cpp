#include "watcher/subscription.h"

#include <ctime>

#include "lists/subscriber_file.h"
#include "mail/address.h"
#include "mail/delivery_status.h"
#include "platform/exceptions.h"
#include "platform/pump.h"
#include "settings/data_layout.h"
#include "watcher/auto_mail_counter.h"
#include "watcher/automatic_mail.h"
#include "watcher/confirmation_token.h"
#include "watcher/request_matching.h"

namespace watcher {

namespace {

// A message identifier fit to be referred to: one "<...>" without blanks,
// short enough for a header line.
bool IsMessageId(const std::string& id) {
  return id.size() >= 3 && id.size() <= 250 && id.front() == '<' && id.back() == '>' &&
         id.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

int64_t TSubscriptionProcessor::Time() const { return Now ? Now() : static_cast<int64_t>(std::time(nullptr)); }

std::string TSubscriptionProcessor::Day() const {
  const std::time_t t = static_cast<std::time_t>(Time());
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::optional<std::string> TSubscriptionProcessor::Requester(std::string_view from) const {
  std::string address, name;
  try {
    mail::SplitAddress(from, address, name);
  } catch (const platform::Exception&) {
    address.clear();
  }
  // Without an address there is nobody to add, remove or answer (an empty
  // line in members.usr would only be a broken entry). Such a mail is no
  // failure of the cycle: were it one, it would end every later cycle's walk
  // at the same place, and the requests behind it would never be handled.
  // An address with a line break or a tab could not stay one line.
  if (address.empty() || address.find_first_of("\t\r\n") != std::string::npos) {
    if (Log) Log(" ERR - Request skipped, no sender address in \"" + std::string(from) + "\"");
    return std::nullopt;
  }
  return address;
}

bool TSubscriptionProcessor::Automatic(const TRequestMail& mail, const std::string& address) {
  // A robot's mail is neither answered nor taken as a request: an
  // out-of-office reply to a confirmation mail keeps its code in the
  // subject, and must not confirm for the person who is away.
  const std::string reason = AutomaticMailReason(mail.headers);
  if (reason.empty()) return false;
  if (Log) Log(" AUT - No reply to " + address + ", automatic mail (" + reason + ")");
  ++RepliesWithheld;
  return true;
}

bool TSubscriptionProcessor::IsMember(const TListSettings& list, const std::string& address) const {
  for (const std::string& line : lists::TSubscriberFile(datafolder::MembersFile(data_folder, list.name)).Read()) {
    if (lists::SameEntry(line, address)) return true;
  }
  return false;
}

bool TSubscriptionProcessor::MayMail(const std::string& address) {
  TAutoMailCounter counter(datafolder::AutoMailCounter(data_folder));
  if (counter.Take(address, Day())) return true;
  if (Log) {
    Log(" AUT - No reply to " + address + ", daily limit of " + std::to_string(counter.Limit()) +
        " automatic mails reached");
  }
  ++RepliesWithheld;
  return false;
}

void TSubscriptionProcessor::Answer(TReply reply, const TRequestMail& mail) {
  // RFC 3834: an answer says it is automatic, so that robots do not answer
  // it in turn, and refers to the mail it answers.
  reply.headers.insert(reply.headers.begin(), "Auto-Submitted: auto-replied");
  const std::string id = mail::GetHeaderValue(mail.headers, "Message-ID");
  if (IsMessageId(id)) {
    reply.headers.push_back("In-Reply-To: " + id);
    std::string references = mail::GetHeaderValue(mail.headers, "References");
    // The thread so far when it fits a header line; else the mail alone.
    if (references.size() > 700 || references.find_first_of("\r\n") != std::string::npos) references.clear();
    reply.headers.push_back("References: " + (references.empty() ? id : references + " " + id));
  }
  SendReply(reply);
}

void TSubscriptionProcessor::AddNow(const TListSettings& list, int message, const std::string& address,
                                    const TRequestMail& mail) {
  const bool is_new = lists::TSubscriberFile(datafolder::MembersFile(data_folder, list.name)).Add(address);
  if (message >= 0 && list.delete_mail && MarkForDelete) MarkForDelete(message);
  if (!is_new) {
    // No second welcome: with "Delete" off the same request comes back every
    // cycle, and each would mail the subscriber again.
    if (Log) Log(" ADD - " + address + " already subscribed");
    return;
  }
  if (Log) Log(" ADD - " + address + " added to list");
  ++AddedCount;
  if (list.reply_subscribe && SendReply && MayMail(address)) {
    Answer({datafolder::SubscribeReplyAsWatcherOpensIt(data_folder, list.name), "Subscription - " + list.name,
            address, list.return_email, list.senders_name},
           mail);
  }
}

void TSubscriptionProcessor::RemoveNow(const TListSettings& list, const std::string& address,
                                       const TRequestMail& mail) {
  const int removed = lists::TSubscriberFile(datafolder::MembersFile(data_folder, list.name)).Remove(address);
  // Rewriting a long list takes a moment: let the window catch up.
  platform::ProcessMessages();
  if (removed == 0) {
    // Nobody was deleted, so nobody is told so.
    if (Log) Log(" DEL - " + address + " was not subscribed");
    return;
  }
  if (Log) Log(" DEL - " + address + " Deleted from list");
  ++DeletedCount;
  if (list.reply_unsubscribe && SendReply && MayMail(address)) {
    Answer({datafolder::UnsubscribeReplyAsWatcherOpensIt(data_folder, list.name), "Unsubscribe - " + list.name,
            address, list.return_email, list.senders_name},
           mail);
  }
}

void TSubscriptionProcessor::Subscribe(const TListSettings& list, int message, const TRequestMail& mail) {
  const std::optional<std::string> requester = Requester(mail.from);
  if (!requester || Automatic(mail, *requester)) {
    if (list.delete_mail && MarkForDelete) MarkForDelete(message);
    return;
  }
  const std::string& address = *requester;
  if (!list.safety.confirm_subscriptions) {
    AddNow(list, message, address, mail);
    return;
  }
  if (list.delete_mail && MarkForDelete) MarkForDelete(message);
  if (IsMember(list, address)) {
    if (Log) Log(" ADD - " + address + " already subscribed");
    return;
  }
  RequestConfirmation(list, false, address, mail);
}

void TSubscriptionProcessor::Unsubscribe(const TListSettings& list, int message, const TRequestMail& mail) {
  if (list.delete_mail && MarkForDelete) MarkForDelete(message);
  const std::optional<std::string> requester = Requester(mail.from);
  if (!requester || Automatic(mail, *requester)) return;
  const std::string& address = *requester;
  if (!list.safety.confirm_unsubscriptions) {
    RemoveNow(list, address, mail);
    return;
  }
  if (!IsMember(list, address)) {
    if (Log) Log(" DEL - " + address + " was not subscribed");
    return;
  }
  RequestConfirmation(list, true, address, mail);
}

void WalkRequests(const std::vector<std::string>& list_names, const std::vector<TRequestMail>& mails,
                  const std::function<TListSettings(const std::string&)>& read_list,
                  TSubscriptionProcessor& processor, const std::function<bool()>& stop) {
  auto stopped = [&] { return stop && stop(); };
  std::vector<TListSettings> confirming, bouncing;
  for (const std::string& name : list_names) {
    if (stopped()) return;
    const TListSettings list = read_list(name);
    if (list.safety.confirm_subscriptions || list.safety.confirm_unsubscriptions) {
      processor.ExpireRequests(list);
      confirming.push_back(list);
    }
    if (list.safety.handle_bounces) bouncing.push_back(list);
    for (int j = 0; j < static_cast<int>(mails.size()); ++j) {
      const TRequestKinds kinds = MatchRequest(mails[j].subject, list.subscribe, list.unsubscribe);
      if (kinds.subscribe) {
        if (stopped()) return;
        processor.Subscribe(list, j, mails[j]);
      }
      if (kinds.unsubscribe) {
        if (stopped()) return;
        processor.Unsubscribe(list, j, mails[j]);
      }
    }
  }
  // A code belongs to one list's pending request, whichever list it is: the
  // mails with one are looked up once, after every list had its turn.
  if (!confirming.empty()) {
    for (int j = 0; j < static_cast<int>(mails.size()); ++j) {
      if (!TokenInSubject(mails[j].subject)) continue;
      if (stopped()) return;
      processor.Confirm(confirming, j, mails[j]);
    }
  }
  if (!bouncing.empty()) {
    for (int j = 0; j < static_cast<int>(mails.size()); ++j) {
      if (!mail::LooksLikeDeliveryReport(mails[j].headers)) continue;
      if (stopped()) return;
      processor.Bounce(bouncing, j, mails[j]);
    }
  }
}

}  // namespace watcher
