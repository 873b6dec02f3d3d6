#include "watcher/subscription.h"

#include "lists/subscriber_file.h"
#include "mail/address.h"
#include "platform/exceptions.h"
#include "platform/pump.h"
#include "settings/data_layout.h"
#include "watcher/request_matching.h"

namespace watcher {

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
  if (address.empty()) {
    if (Log) Log(" ERR - Request skipped, no sender address in \"" + std::string(from) + "\"");
    return std::nullopt;
  }
  return address;
}

void TSubscriptionProcessor::Subscribe(const TListSettings& list, int message, std::string_view from) {
  const std::optional<std::string> requester = Requester(from);
  if (!requester) {
    if (list.delete_mail && MarkForDelete) MarkForDelete(message);
    return;
  }
  const std::string& address = *requester;
  const bool is_new = lists::TSubscriberFile(datafolder::MembersFile(data_folder, list.name)).Add(address);
  if (list.delete_mail && MarkForDelete) MarkForDelete(message);
  if (!is_new) {
    // No second welcome: with "Delete" off the same request comes back every
    // cycle, and each would mail the subscriber again.
    if (Log) Log(" ADD - " + address + " already subscribed");
    return;
  }
  if (Log) Log(" ADD - " + address + " added to list");
  ++AddedCount;
  if (list.reply_subscribe && SendReply) {
    SendReply({datafolder::SubscribeReplyAsWatcherOpensIt(data_folder, list.name), "Subscription - " + list.name,
               address, list.return_email, list.senders_name});
  }
}

void TSubscriptionProcessor::Unsubscribe(const TListSettings& list, int message, std::string_view from) {
  if (list.delete_mail && MarkForDelete) MarkForDelete(message);
  const std::optional<std::string> requester = Requester(from);
  if (!requester) return;
  const std::string& address = *requester;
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
  if (list.reply_unsubscribe && SendReply) {
    SendReply({datafolder::UnsubscribeReplyAsWatcherOpensIt(data_folder, list.name), "Unsubscribe - " + list.name,
               address, list.return_email, list.senders_name});
  }
}

void WalkRequests(const std::vector<std::string>& list_names, const std::vector<TRequestMail>& mails,
                  const std::function<TListSettings(const std::string&)>& read_list,
                  TSubscriptionProcessor& processor, const std::function<bool()>& stop) {
  auto stopped = [&] { return stop && stop(); };
  for (const std::string& name : list_names) {
    if (stopped()) return;
    const TListSettings list = read_list(name);
    for (int j = 0; j < static_cast<int>(mails.size()); ++j) {
      const TRequestKinds kinds = MatchRequest(mails[j].subject, list.subscribe, list.unsubscribe);
      if (kinds.subscribe) {
        if (stopped()) return;
        processor.Subscribe(list, j, mails[j].from);
      }
      if (kinds.unsubscribe) {
        if (stopped()) return;
        processor.Unsubscribe(list, j, mails[j].from);
      }
    }
  }
}

}  // namespace watcher
