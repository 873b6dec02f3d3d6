// Delivery reports in the watched mailbox: a permanent failure counts
// against the subscriber in each list that handles bounces; after the list's
// limit of failures on different days the address leaves the list.
#include <set>

#include "lists/bounce_record.h"
#include "lists/subscriber_file.h"
#include "mail/delivery_status.h"
#include "mail/message.h"
#include "platform/streams.h"
#include "settings/data_layout.h"
#include "watcher/mail_identity.h"
#include "watcher/subscription.h"

namespace watcher {

namespace {

bool Permanent(const mail::FailedRecipient& r) {
  return r.status_class == '5' || (r.status_class == 0 && r.action == "failed");
}

std::string StatusText(const mail::FailedRecipient& r) {
  return r.status.empty() ? (r.action.empty() ? std::string("no status") : r.action) : r.status;
}

}  // namespace

void TSubscriptionProcessor::Bounce(const std::vector<TListSettings>& lists, int message,
                                    const TRequestMail& mail) {
  if (!FetchMessage) return;
  // Only reports are fetched whole; a failure to fetch is the mailbox's and
  // ends the walk like any other.
  std::string text = FetchMessage(message);
  mail::TmsMessage report;
  try {
    platform::TMemoryStream stream;
    stream.Assign(std::move(text));
    report.DecodeFromStream(stream);
  } catch (const std::exception&) {
    // What could be read of it is still looked at below.
  }
  const std::vector<mail::FailedRecipient> failed = mail::ReadDeliveryReport(report);
  if (failed.empty()) {
    // Left for a person to read: it may be about mail the watcher knows
    // nothing of.
    if (Log) Log(" BNC - Delivery report without a readable recipient, left in the mailbox");
    return;
  }
  const std::string identity = MailIdentity(mail.headers);
  bool handled = false;
  std::set<std::string> seen;
  for (const mail::FailedRecipient& r : failed) {
    if (r.address.empty() || r.address.find_first_of("\t\r\n") != std::string::npos) continue;
    if (!seen.insert(r.address).second) continue;
    bool member = false;
    for (const TListSettings& list : lists) {
      if (!IsMember(list, r.address)) continue;
      member = true;
      handled = handled || list.delete_mail;
      if (!Permanent(r)) {
        if (Log) Log(" BNC - " + r.address + " not delivered yet (" + StatusText(r) + "), not counted");
        continue;
      }
      lists::TBounceRecord record(datafolder::BounceRecord(data_folder, list.name));
      const int days_before = record.Days(r.address);
      bool recorded = false;
      const int days = record.Count(r.address, Day(), identity, &recorded);
      if (!recorded) continue;  // read in an earlier cycle: counted then
      if (days == days_before) {
        if (Log) Log(" BNC - " + r.address + " bounced again today (" + StatusText(r) + "), not counted");
        continue;
      }
      ++BouncesCounted;
      if (days < list.safety.bounce_limit) {
        if (Log) {
          Log(" BNC - " + r.address + " bounced (" + StatusText(r) + "), " + std::to_string(days) + " of " +
              std::to_string(list.safety.bounce_limit));
        }
        continue;
      }
      // The list changes first: a crash before the record forgets the
      // address leaves a record line of someone no longer on the list,
      // which no later report counts again.
      lists::TSubscriberFile(datafolder::MembersFile(data_folder, list.name)).Remove(r.address);
      record.Forget(r.address);
      if (Log) Log(" BNC - " + r.address + " removed for bouncing");
      ++BouncesRemoved;
    }
    if (!member && Log) Log(" BNC - " + r.address + " bounced, but is not subscribed");
  }
  if (handled && MarkForDelete) MarkForDelete(message);
}

}  // namespace watcher
