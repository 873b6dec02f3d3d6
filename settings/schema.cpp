#include "settings/schema.h"

#include "platform/exceptions.h"

namespace settings {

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
  ForEachEditedOption(o, [&](auto value, const auto& data) { Write(reg, value, data); });
}

TListSettings ReadListSettings(TRegistry& reg, const std::string& list) {
  reg.OpenKey(ListKey(list), true);
  TListSettings out;
  out.name = list;
  out.subscribe = Read(reg, list_values::kSubscribe);
  out.unsubscribe = Read(reg, list_values::kUnsubscribe);
  out.return_email = Read(reg, list_values::kReturnEmail);
  out.senders_name = Read(reg, list_values::kSendersName);
  out.delete_mail = Read(reg, list_values::kDelete);
  out.reply_subscribe = Read(reg, list_values::kReplySubscribe);
  out.reply_unsubscribe = Read(reg, list_values::kReplyUnsubscribe);
  return out;
}

void WriteListSettings(TRegistry& reg, const TListSettings& list) {
  reg.OpenKey(ListKey(list.name), true);
  ForEachListValue(list, [&](auto value, const auto& data) { Write(reg, value, data); });
}

}  // namespace settings
