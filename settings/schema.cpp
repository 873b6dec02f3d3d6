/*
 * Typed access over TRegistry. Each Read and Write overload passes the TValue's name to the text
 * or flag call, and numbers travel as decimal text. The whole-key helpers open their key, creating
 * it, before reading or writing. ReadListSafety and ReadListPacing read each value only when it
 * exists, and they replace or bound numbers that are unfit.
 */
#include "settings/schema.h"

#include "platform/exceptions.h"

namespace settings {

// "News" gives the Lists key followed by "\News". A name containing "\" would give a nested key.
std::string ListKey(const std::string& list) { return std::string(kListsKey) + "\\" + list; }

std::string SavedKey(const std::string& list) { return ListKey(list) + "\\Saved"; }

std::string Read(TRegistry& reg, TText value) { return reg.ReadString(value.name); }

bool Read(TRegistry& reg, TFlag value) { return reg.ReadBool(value.name); }

int Read(TRegistry& reg, TNumber value) { return platform::StrToInt(reg.ReadString(value.name)); }

void Write(TRegistry& reg, TText value, const std::string& text) { reg.WriteString(value.name, text); }

void Write(TRegistry& reg, TFlag value, bool flag) { reg.WriteBool(value.name, flag); }

void Write(TRegistry& reg, TNumber value, int number) { reg.WriteString(value.name, std::to_string(number)); }

void WriteOptions(TRegistry& reg, const TEditedOptions& o) {
  reg.OpenKey(kOptionsKey, true);
  // Each put picks its Write overload from the TValue type. The interval arrives through AsText
  // and is written as the text typed.
  ForEachEditedOption(o, [&](auto value, const auto& data) { Write(reg, value, data); });
}

TListSettings ReadListSettings(TRegistry& reg, const std::string& list) {
  // Reading a list that has no key creates an empty one.
  reg.OpenKey(ListKey(list), true);
  TListSettings out;
  out.name = list;
  // Absent texts read as "", but these flags use Read, so an absent one raises.
  out.subscribe = Read(reg, list_values::kSubscribe);
  out.unsubscribe = Read(reg, list_values::kUnsubscribe);
  out.return_email = Read(reg, list_values::kReturnEmail);
  out.senders_name = Read(reg, list_values::kSendersName);
  out.delete_mail = Read(reg, list_values::kDelete);
  out.reply_subscribe = Read(reg, list_values::kReplySubscribe);
  out.reply_unsubscribe = Read(reg, list_values::kReplyUnsubscribe);
  out.safety = ReadListSafety(reg);
  return out;
}

namespace {
// An absent or non-numeric value gives fallback; others are bounded. For the confirmation days,
// "0" gives 1, "500" gives 365 and "abc" gives 7.
int NumberOr(TRegistry& reg, TNumber value, int fallback, int low, int high) {
  if (!reg.ValueExists(value.name)) return fallback;
  int number = fallback;
  try {
    number = Read(reg, value);
  } catch (const platform::EConvertError&) {
    return fallback;
  }
  return number < low ? low : number > high ? high : number;
}
}  // namespace

TListSafety ReadListSafety(TRegistry& reg) {
  TListSafety out;
  out.confirm_subscriptions = ReadIfExists(reg, list_values::kConfirmSubscriptions).value_or(false);
  out.confirm_unsubscriptions = ReadIfExists(reg, list_values::kConfirmUnsubscriptions).value_or(false);
  out.confirmation_days =
      NumberOr(reg, list_values::kConfirmationDays, TListSafety::kDefaultConfirmationDays, 1, 365);
  out.handle_bounces = ReadIfExists(reg, list_values::kHandleBounces).value_or(false);
  out.bounce_limit = NumberOr(reg, list_values::kBounceLimit, TListSafety::kDefaultBounceLimit, 1, 100);
  return out;
}

TListPacing ReadListPacing(TRegistry& reg, std::vector<std::string>* unsound) {
  TListPacing out;
  out.each_subscriber = ReadIfExists(reg, list_values::kEachSubscriber).value_or(false);
  auto number = [&](TNumber value, int fallback, int low, int high) {
    if (!reg.ValueExists(value.name)) return fallback;
    // Starting below low sends a failed conversion down the same path as a too-small number:
    // default, and the name is recorded as unsound.
    int n = low - 1;
    try {
      n = Read(reg, value);
    } catch (const platform::EConvertError&) {
    }
    // A run takes any larger number; only the dialog's box stops at high.
    if (n > high) return high;
    if (n >= low) return n;
    if (unsound) unsound->push_back(value.name);
    return fallback;
  };
  out.group_size = number(list_values::kGroupSize, TListPacing::kDefaultGroupSize, 1, TListPacing::kMaxGroupSize);
  // The low bound of 0 makes "0" valid. "-2" gives 0 and records "Messages Per Minute", and a
  // group size of "200000" gives 100000 without being recorded.
  out.messages_per_minute = number(list_values::kMessagesPerMinute, 0, 0, TListPacing::kMaxMessagesPerMinute);
  return out;
}

void WriteListSettings(TRegistry& reg, const TListSettings& list) {
  reg.OpenKey(ListKey(list.name), true);
  // The list's key is created here when it is new.
  ForEachListValue(list, [&](auto value, const auto& data) { Write(reg, value, data); });
}

}  // namespace settings
