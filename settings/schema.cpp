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
  Write(reg, options::kMonitor, o.monitor);
  Write(reg, options::kPop3Server, o.pop3_server);
  Write(reg, options::kPop3Username, o.pop3_username);
  Write(reg, options::kPop3Password, o.pop3_password);
  Write(reg, options::kSmtpServer, o.smtp_server);
  Write(reg, options::kPop3Timeout, o.pop3_timeout);
  Write(reg, options::kInterval.AsText(), o.interval);
  Write(reg, options::kGrouped, o.grouped);
  Write(reg, options::kSystray, o.systray);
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
  Write(reg, list_values::kSubscribe, list.subscribe);
  Write(reg, list_values::kUnsubscribe, list.unsubscribe);
  Write(reg, list_values::kReturnEmail, list.return_email);
  Write(reg, list_values::kSendersName, list.senders_name);
  Write(reg, list_values::kReplySubscribe, list.reply_subscribe);
  Write(reg, list_values::kReplyUnsubscribe, list.reply_unsubscribe);
  Write(reg, list_values::kAppendUnsubscribe, list.append_unsubscribe);
  Write(reg, list_values::kDelete, list.delete_mail);
  Write(reg, list_values::kUseHeader, list.use_header);
  Write(reg, list_values::kUseSignature, list.use_signature);
}

}  // namespace settings
