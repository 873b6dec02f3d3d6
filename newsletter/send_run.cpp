#include "newsletter/send_run.h"

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/string_list.h"
#include "platform/text.h"
#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"

namespace newsletter {

namespace {
bool HasAt(const std::string& entry) { return entry.find('@') != std::string::npos; }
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

SendRun::SendRun(std::vector<std::string> entries)
    : working_(std::move(entries)), total_(static_cast<int>(working_.size())) {}

int SendRun::GroupCount() const {
  return total_ <= kGroupSize ? 1 : (total_ + kGroupSize - 1) / kGroupSize;
}

Envelope SendRun::NextGroup(const std::string& return_address) {
  size_t left = working_.size() - next_;
  if (left == 0) throw platform::EListError("The mailing list has no subscribers to send to");
  // More than five left: take five; five or fewer: take them all, so a list
  // of ten goes out as two full groups.
  size_t take = left > kGroupSize ? kGroupSize : left;
  Envelope env;
  env.to = platform::TrimBlanks(return_address);
  for (size_t i = next_; i < next_ + take; ++i)
    if (HasAt(working_[i])) env.bcc.push_back(platform::TrimBlanks(working_[i]));
  next_ += take;
  taken_ += static_cast<int>(take);
  return env;
}

Envelope SendRun::Single(const std::string& return_address) const {
  Envelope env;
  env.to = platform::TrimBlanks(return_address);
  for (size_t i = next_; i < working_.size(); ++i)
    if (HasAt(working_[i])) env.bcc.push_back(platform::TrimBlanks(working_[i]));
  return env;
}

void SendRun::RunGrouped(MailDelivery& delivery, const std::string& return_address,
                         const std::function<void(int, int)>& sent) {
  do {
    const size_t first = next_;
    delivery.SetEnvelope(NextGroup(return_address));
    delivery.SendNext();
    if (served_) served_({working_.begin() + static_cast<std::ptrdiff_t>(first), working_.begin() + static_cast<std::ptrdiff_t>(next_)});
    if (sent) sent(taken_, total_);
  } while (next_ < working_.size());
  delivery.Disconnect();
}

void SendRun::RunSingle(MailDelivery& delivery, const std::string& return_address) {
  delivery.SetEnvelope(Single(return_address));
  delivery.Connect();
  delivery.Send();
  if (served_) served_({working_.begin() + static_cast<std::ptrdiff_t>(next_), working_.end()});
  delivery.Disconnect();
}

void SendRun::SetServedHook(std::function<void(const std::vector<std::string>&)> hook) { served_ = std::move(hook); }

}  // namespace newsletter
