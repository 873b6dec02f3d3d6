#include "newsletter/send_run.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/string_list.h"
#include "platform/text.h"
#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"

namespace newsletter {

namespace {
bool HasAt(const std::string& entry) { return entry.find('@') != std::string::npos; }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A number of the list's key, checked against its lowest sound value.
std::optional<int> ReadCount(settings::TRegistry& reg, settings::TNumber value, int lowest) {
  if (!reg.ValueExists(value.name)) return std::nullopt;
  const std::string text = settings::Read(reg, value.AsText());
  int number = 0;
  try {
    number = settings::Read(reg, value);
  } catch (const platform::EConvertError&) {
    number = lowest - 1;
  }
  if (number < lowest)
    throw platform::Exception("The list value \"" + std::string(value.name) + "\" must be a whole number of at least " +
                              std::to_string(lowest) + ", not \"" + text + "\".");
  return number;
}

// The window's events go on while the run waits, so Stop can end the wait.
void PumpedSleep(int ms, const bool& stop) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop) {
    platform::ProcessMessages();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(20)));
  }
}
}  // namespace

SendOptions ReadSendOptions(const std::string& list_name) {
  SendOptions out;
  settings::TRegistry reg;
  if (reg.OpenKey(settings::kOptionsKey, false)) {
    if (const auto grouped = settings::ReadIfExists(reg, settings::options::kGrouped)) out.grouped = *grouped;
  }
  if (reg.OpenKey(settings::ListKey(list_name), false)) {
    if (const auto grouped = settings::ReadIfExists(reg, settings::list_values::kGrouped)) out.grouped = *grouped;
    if (const auto use = settings::ReadIfExists(reg, settings::list_values::kUseSignature)) out.use_signature = *use;
    if (const auto each = settings::ReadIfExists(reg, settings::list_values::kEachSubscriber))
      out.each_subscriber = *each;
    if (const auto size = ReadCount(reg, settings::list_values::kGroupSize, 1)) out.group_size = *size;
    if (const auto rate = ReadCount(reg, settings::list_values::kMessagesPerMinute, 0))
      out.messages_per_minute = *rate;
  }
  return out;
}

std::vector<std::string> SignatureLines(const std::string& data_folder, const std::string& list_name, bool use) {
  if (!use) return {};
  const std::string path = datafolder::SignatureFile(data_folder, list_name);
  if (!platform::FileExists(path)) return {};
  platform::TStringList lines;
  lines.LoadFromFile(platform::NativePath(path));
  return lines.Items();
}

std::vector<std::string> FooterLines(const std::string& watched_address, const std::string& keyword) {
  return {"  ", "  ", "To remove yourself from this list!",
          "E-mail to:" + watched_address + " with \"" + keyword + "\" in the subject line"};
}

// A subscriber of the run: one address, however many entries name it.
struct SendRun::Recipient {
  std::string address;  // trimmed, as sent
  std::vector<size_t> entries;
  bool settled = false;
  std::string last_reply;
};

// One message of the plan: its recipients, and how many entries it covers.
struct SendRun::Part {
  std::vector<size_t> recipients;
  int entries = 0;
};

SendRun::SendRun(std::vector<std::string> entries)
    : working_(std::move(entries)), total_(static_cast<int>(working_.size())) {}

int SendRun::GroupCount(int group_size) const {
  if (group_size < 1) group_size = kGroupSize;
  return total_ <= group_size ? 1 : (total_ + group_size - 1) / group_size;
}

void SendRun::SetServedHook(std::function<void(const std::vector<std::string>& entries)> hook) {
  served_hook_ = std::move(hook);
}

bool SendRun::Wait(int ms, const std::string& why) {
  if (stop_) return false;
  if (ms <= 0) return true;
  if (wait_hook_) wait_hook_(ms, why);
  waiting_ = true;
  if (sleep_)
    sleep_(ms);
  else
    PumpedSleep(ms, stop_);
  waiting_ = false;
  if (wait_hook_) wait_hook_(0, std::string());
  return !stop_;
}

// One run from its plan to its summary: the state the steps share.
struct SendRun::Walk {
  Walk(SendRun& r, MailDelivery& d, SendMode m, std::string o)
      : run(r), delivery(d), mode(m), owner(std::move(o)) {}

  SendRun& run;
  MailDelivery& delivery;
  SendMode mode;
  std::string owner;  // the return address, trimmed
  int spacing_ms = 0;
  std::vector<Recipient> recipients;
  std::vector<Part> parts;
  RunSummary summary;
  RunProgress progress;
  std::optional<std::chrono::steady_clock::time_point> last_start;

  // Who the run serves, each address once, and in which message.
  void Plan(int group_size) {
    std::unordered_map<std::string, size_t> by_address;
    for (size_t i = 0; i < run.working_.size(); ++i) {
      std::optional<size_t> first_time;  // the entry brings a new address
      if (HasAt(run.working_[i])) {
        const std::string address = platform::TrimBlanks(run.working_[i]);
        const auto [it, added] = by_address.try_emplace(Lower(address), recipients.size());
        if (added) {
          recipients.push_back({address, {}, false, ""});
          first_time = it->second;
        }
        recipients[it->second].entries.push_back(i);
      } else {
        ++summary.without_address;
      }
      bool start = parts.empty();
      if (mode == SendMode::Grouped) start = start || i % static_cast<size_t>(group_size) == 0;
      if (mode == SendMode::EachSubscriber) start = start || (first_time && !parts.back().recipients.empty());
      if (start) parts.emplace_back();
      ++parts.back().entries;
      if (first_time) parts.back().recipients.push_back(*first_time);
    }
    summary.subscribers = static_cast<int>(recipients.size());
    progress.entries = run.total_;
    progress.parts = static_cast<int>(parts.size());
  }

  // The rate counts from the start of the message before; a retry waits at
  // least its own pause. False when Stop ended the wait.
  bool WaitForTurn(int retry_wait, const std::string& why) {
    int wait = retry_wait;
    if (last_start && spacing_ms > 0) {
      const auto since =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *last_start);
      wait = std::max(wait, spacing_ms - static_cast<int>(since.count()));
    }
    return run.Wait(wait, retry_wait > 0 ? why : std::string());
  }

  Envelope EnvelopeFor(const std::vector<size_t>& pending) const {
    if (mode == SendMode::EachSubscriber) return {recipients[pending.front()].address, {}};
    Envelope envelope{owner, {}};
    for (size_t index : pending) envelope.bcc.push_back(recipients[index].address);
    return envelope;
  }

  // Records what became of each pending recipient; returns those to try
  // again, and whether anybody got the message.
  std::vector<size_t> Record(const std::vector<size_t>& pending, const TransactionReport& report, bool& progressed) {
    std::unordered_map<std::string, const RecipientFate*> fates;
    for (const RecipientFate& f : report.recipients) fates.emplace(Lower(f.address), &f);
    std::vector<std::string> served;
    std::vector<size_t> deferred;
    const int done_before = progress.entries_done;
    progressed = false;
    for (size_t index : pending) {
      Recipient& r = recipients[index];
      const auto found = fates.find(Lower(r.address));
      const Fate fate = found == fates.end() ? Fate::Deferred : found->second->fate;
      const std::string reply = found == fates.end() || found->second->reply.empty() ? report.failure
                                                                                      : found->second->reply;
      switch (fate) {
        case Fate::Delivered:
          ++summary.delivered;
          progressed = true;
          r.settled = true;
          for (size_t e : r.entries) served.push_back(run.working_[e]);
          break;
        case Fate::Refused:
          summary.refused.push_back({r.address, reply});
          r.settled = true;
          for (size_t e : r.entries) served.push_back(run.working_[e]);
          break;
        case Fate::Unconfirmed:
          // Sending again could give it a second copy, in this run or in
          // a resumed one: settled for the journal too.
          summary.unconfirmed.push_back(r.address);
          r.settled = true;
          for (size_t e : r.entries) served.push_back(run.working_[e]);
          break;
        case Fate::Deferred:
          r.last_reply = reply;
          deferred.push_back(index);
          break;
      }
      if (r.settled) progress.entries_done = std::min(run.total_, progress.entries_done + static_cast<int>(r.entries.size()));
    }
    if (run.served_hook_ && !served.empty()) run.served_hook_(served);
    if (run.progress_hook_ && !deferred.empty() && progress.entries_done != done_before) run.progress_hook_(progress);
    return deferred;
  }

  // Sends one message of the plan until each of its recipients is settled
  // or given up. False when the run ends here.
  bool SendPart(const Part& part) {
    std::vector<size_t> pending = part.recipients;
    size_t failed_attempts = 0;
    int retry_wait = 0;
    std::string why;
    while (!pending.empty()) {
      if (!WaitForTurn(retry_wait, why)) {
        summary.stopped = true;
        return false;
      }
      delivery.SetEnvelope(EnvelopeFor(pending));
      last_start = std::chrono::steady_clock::now();
      const TransactionReport report = delivery.Deliver();
      ++summary.messages;
      bool progressed = false;
      pending = Record(pending, report, progressed);

      if (run.stop_ || report.end == TransactionReport::End::Failed) {
        summary.stopped = run.stop_;
        summary.failure = report.failure;
        return false;
      }
      if (pending.empty()) return true;
      // The run's first connection failing says the server cannot be
      // reached as set up: waiting would only delay the error.
      if (report.end == TransactionReport::End::Broken && !report.reached_server && summary.messages == 1) {
        summary.failure = report.failure;
        return false;
      }
      // A server's recipient limit: the rest go at once.
      if (progressed) {
        failed_attempts = 0;
        retry_wait = 0;
        continue;
      }
      if (failed_attempts >= run.retry_.waits_ms.size()) {
        for (size_t index : pending) {
          summary.not_delivered.push_back({recipients[index].address, recipients[index].last_reply});
          recipients[index].settled = true;
        }
        // A server that keeps breaking off will not take the other messages either.
        if (report.end == TransactionReport::End::Broken) {
          summary.failure = report.failure;
          return false;
        }
        return true;
      }
      retry_wait = std::max(1, run.retry_.waits_ms[failed_attempts++]);
      why = report.failure.empty() ? recipients[pending.front()].last_reply : report.failure;
    }
    return true;
  }
};

RunSummary SendRun::Run(MailDelivery& delivery, SendMode mode, const std::string& return_address, int group_size,
                        int messages_per_minute) {
  Walk walk(*this, delivery, mode, platform::TrimBlanks(return_address));
  walk.spacing_ms = messages_per_minute > 0 ? 60000 / messages_per_minute : 0;
  walk.Plan(group_size < 1 ? kGroupSize : group_size);
  if (walk.recipients.empty()) throw platform::EListError("The mailing list has no subscribers to send to");

  int entries_before = 0;  // entries of the messages done
  for (const Part& part : walk.parts) {
    if (!walk.SendPart(part)) break;
    // Entries without an address, and addresses served in an earlier
    // message, are done with their message.
    entries_before += part.entries;
    walk.progress.entries_done = entries_before;
    ++walk.progress.parts_done;
    if (progress_hook_) progress_hook_(walk.progress);
  }
  try {
    delivery.Disconnect();
  } catch (const std::exception&) {
    // Every message has had its answer; a goodbye that goes wrong changes
    // none of them.
  }

  for (const Recipient& r : walk.recipients)
    if (!r.settled) ++walk.summary.not_tried;
  return walk.summary;
}

}  // namespace newsletter
