// Every key and value both programs keep in the settings store, by name and
// type. Code elsewhere names a value through the constants here and reads or
// writes it through the typed functions below, never by a literal.
//
// Spelling. Names are matched without regard to case, and the programs have
// always relied on it. Each constant carries its name exactly as the programs
// write it, which is what users' stores hold: keep every spelling as it is.
// Three look odd beside their neighbours, and earlier readers asked for them
// with other capitals, which the matching made the same value:
//   "Systray"            (also asked for as "SysTray")
//   "Reply UnSubscribe"  (also asked for as "Reply Unsubscribe")
//   "Append UnSubscribe" (also asked for as "Append Unsubscribe")
// while the keyword "Unsubscribe" has a small "s". A store taking the
// registry's place must go on matching names case-insensitively, or a value
// written under one spelling is missed by a reader of the other.
//
// Types. A text value reads as "" when absent. A flag that is absent raises
// ERegistryException, so a reader that must survive an absent flag asks
// ReadIfExists. A number is decimal text; reading converts it and raises
// platform::EConvertError when it is none. Whether a reader asks only when a
// value exists differs from reader to reader (the dialog shows an absent list
// flag as off, sifter fails on it), so that choice stays with each reader.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <vector>

#include "settings/registry.h"

namespace settings {

// A value of a key: its name as written, and its type T (std::string for
// text, bool for a flag, int for a number kept as decimal text).
template <class T>
struct TValue {
  const char* name;

  // A number as the text stored, for readers that show or keep it as typed.
  constexpr TValue<std::string> AsText() const
    requires std::same_as<T, int>
  {
    return {name};
  }
};
using TText = TValue<std::string>;
using TFlag = TValue<bool>;
using TNumber = TValue<int>;

// ---- Keys ----

// The Options key: program options shared by both programs.
inline constexpr char kOptionsKey[] = "\\Software\\Penwright\\Options";
// The Lists key: one subkey per mailing list, named as the list.
inline constexpr char kListsKey[] = "\\Software\\Penwright\\Mailing Lists";
// A list's key, and below it the index of the list's saved newsletters (one
// empty text value per newsletter, named by its description).
std::string ListKey(const std::string& list);
std::string SavedKey(const std::string& list);

// ---- Values of the Options key ----
namespace options {
inline constexpr TText kPath{"Path"};  // the data folder; written at installation only
inline constexpr TText kMonitor{"Monitor"};  // the watched mailbox's address
inline constexpr TText kPop3Server{"POP3 Server"};  // host or host:port
inline constexpr TText kPop3Username{"POP3 Username"};
inline constexpr TText kPop3Password{"POP3 Password"};  // as typed, not enciphered
inline constexpr TText kSmtpServer{"SMTP Server"};  // host or host:port
// "None", "STARTTLS" or "SSL/TLS"; absent or unknown is None (server_access.h).
inline constexpr TText kSmtpSecurity{"SMTP Security"};
inline constexpr TText kPop3Security{"POP3 Security"};
inline constexpr TText kSmtpUsername{"SMTP Username"};  // no login when empty
inline constexpr TText kSmtpPassword{"SMTP Password"};  // as typed, like the POP3 one
// Set once a password went into the desktop keyring: a reader without the
// keyring then says where the password is instead of using none.
inline constexpr TFlag kPasswordsInKeyring{"Passwords In Keyring"};
// Lines "host:port AB:CD:...": certificates trusted for one server each.
inline constexpr TText kTrustedCertificates{"Trusted Certificates"};
inline constexpr TNumber kPop3Timeout{"POP3 Timeout"};  // seconds
inline constexpr TNumber kInterval{"Interval"};  // minutes between polls, stored as typed
inline constexpr TFlag kGrouped{"Grouped"};  // send in groups of five
inline constexpr TFlag kSystray{"Systray"};  // start the watcher in the notification area
inline constexpr TText kDefaultList{"Default List"};  // list penwright selects at start
// penwright's main window, in pixels.
inline constexpr TNumber kTop{"Top"};
inline constexpr TNumber kLeft{"Left"};
inline constexpr TNumber kHeight{"Height"};
inline constexpr TNumber kWidth{"Width"};
// The width of penwright's subscriber list, as the user last dragged it.
inline constexpr TNumber kSubscriberPaneWidth{"Subscriber Pane Width"};
// Read by penwright when present; no part of the system writes them.
inline constexpr TText kSenderName{"Sender Name"};
inline constexpr TText kSenderEmail{"Sender E-mail"};
}  // namespace options

// ---- Values of a list key ----
namespace list_values {
inline constexpr TText kSubscribe{"Subscribe"};  // subject keyword of a subscribe request
inline constexpr TText kUnsubscribe{"Unsubscribe"};  // subject keyword of an unsubscribe request
inline constexpr TText kReturnEmail{"Return E-mail"};  // the list owner's address
inline constexpr TText kSendersName{"Senders Name"};  // the list owner's display name
inline constexpr TFlag kReplySubscribe{"Reply Subscribe"};
inline constexpr TFlag kReplyUnsubscribe{"Reply UnSubscribe"};
inline constexpr TFlag kAppendUnsubscribe{"Append UnSubscribe"};  // unsubscribe footer in newsletters
inline constexpr TFlag kDelete{"Delete"};  // delete handled request mail
inline constexpr TFlag kUseHeader{"Use Header"};  // newsletters start with header.txt
inline constexpr TFlag kUseSignature{"Use Signature"};  // newsletters end with signature.txt
// Written by no part of the system; when present it overrides the Options
// value for this list's send runs.
inline constexpr TFlag kGrouped{"Grouped"};
// Safe subscriptions, edited by the options dialog. Absent means off (the
// numbers: their defaults below), so a list saved before they existed
// behaves as it always did.
inline constexpr TFlag kConfirmSubscriptions{"Confirm Subscriptions"};  // double opt-in
inline constexpr TFlag kConfirmUnsubscriptions{"Confirm Unsubscriptions"};
inline constexpr TNumber kConfirmationDays{"Confirmation Days"};  // a pending request's life
inline constexpr TFlag kHandleBounces{"Handle Bounces"};  // count delivery reports in the watched mailbox
inline constexpr TNumber kBounceLimit{"Bounce Limit"};  // permanent failures, on different days, before removal
// Send runs of this list: one message per subscriber, To that subscriber
// (off when absent); the entries per message of a grouped run (5 when
// absent); at most this many messages a minute (0 or absent: no limit).
// Edited by the options dialog, which writes them only when set.
inline constexpr TFlag kEachSubscriber{"Each Subscriber"};
inline constexpr TNumber kGroupSize{"Group Size"};
inline constexpr TNumber kMessagesPerMinute{"Messages Per Minute"};
}  // namespace list_values

// ---- Typed reads and writes on the registry's open key ----

std::string Read(TRegistry& reg, TText value);
bool Read(TRegistry& reg, TFlag value);
int Read(TRegistry& reg, TNumber value);

// The value when it exists, else nothing (absent is never an error here;
// a value of the wrong type still is).
template <class T>
std::optional<T> ReadIfExists(TRegistry& reg, TValue<T> value) {
  if (!reg.ValueExists(value.name)) return std::nullopt;
  return Read(reg, value);
}

void Write(TRegistry& reg, TText value, const std::string& text);
void Write(TRegistry& reg, TFlag value, bool flag);
void Write(TRegistry& reg, TNumber value, int number);

// ---- Whole keys ----

// What the options dialog edits of the Options key; its Save writes all
// thirteen. The securities are their stored texts ("None", "STARTTLS",
// "SSL/TLS").
struct TEditedOptions {
  std::string monitor;
  std::string pop3_server;
  std::string pop3_username;
  std::string pop3_password;
  std::string smtp_server;
  std::string pop3_security = "None";
  std::string smtp_security = "None";
  std::string smtp_username;
  std::string smtp_password;
  int pop3_timeout = 60;
  std::string interval;  // as typed: nothing checks that it is a number
  bool grouped = false;
  bool systray = false;
};
// Calls put(value, data) for each of the thirteen, in the order they are written.
template <class F>
void ForEachEditedOption(const TEditedOptions& o, F&& put) {
  put(options::kMonitor, o.monitor);
  put(options::kPop3Server, o.pop3_server);
  put(options::kPop3Username, o.pop3_username);
  put(options::kPop3Password, o.pop3_password);
  put(options::kSmtpServer, o.smtp_server);
  put(options::kPop3Security, o.pop3_security);
  put(options::kSmtpSecurity, o.smtp_security);
  put(options::kSmtpUsername, o.smtp_username);
  put(options::kSmtpPassword, o.smtp_password);
  put(options::kPop3Timeout, o.pop3_timeout);
  put(options::kInterval.AsText(), o.interval);
  put(options::kGrouped, o.grouped);
  put(options::kSystray, o.systray);
}
// Opens the Options key (creating it) and writes the thirteen values.
void WriteOptions(TRegistry& reg, const TEditedOptions& options);

// What a list asks of the watcher beyond today's request dialogue.
struct TListSafety {
  static constexpr int kDefaultConfirmationDays = 7;
  static constexpr int kDefaultBounceLimit = 3;
  bool confirm_subscriptions = false;
  bool confirm_unsubscriptions = false;
  int confirmation_days = kDefaultConfirmationDays;  // 1..365
  bool handle_bounces = false;
  int bounce_limit = kDefaultBounceLimit;  // 1..100
  bool operator==(const TListSafety&) const = default;
};

// How a list's send runs go out.
struct TListPacing {
  static constexpr int kDefaultGroupSize = 5;
  static constexpr int kMaxGroupSize = 100000;
  static constexpr int kMaxMessagesPerMinute = 100000;
  bool each_subscriber = false;
  int group_size = kDefaultGroupSize;  // 1..kMaxGroupSize
  int messages_per_minute = 0;         // 0 (no limit)..kMaxMessagesPerMinute
  bool operator==(const TListPacing&) const = default;
};

// The settings of one mailing list.
struct TListSettings {
  std::string name;
  std::string subscribe;
  std::string unsubscribe;
  std::string return_email;
  std::string senders_name;
  bool delete_mail = false;
  bool reply_subscribe = false;
  bool reply_unsubscribe = false;
  bool append_unsubscribe = false;
  bool use_header = false;
  bool use_signature = false;
  TListSafety safety = {};
  TListPacing pacing = {};
};

// What the watcher reads at the start of a list's turn in a cycle: opens the
// list's key (creating it), reads the four texts, then "Delete", "Reply
// Subscribe" and "Reply UnSubscribe" without asking whether they exist. The
// options dialog writes every flag when it saves a list, so an absent one
// means a damaged list key: ERegistryException. The safety values come from
// ReadListSafety. The watcher uses no other flag, so the rest stay false.
TListSettings ReadListSettings(TRegistry& reg, const std::string& list);

// The list's safety values from the list key open in reg, each only when it
// exists: absent flags are off, and an absent number, or one that is no
// number, is its default; numbers are held to their ranges.
TListSafety ReadListSafety(TRegistry& reg);
// Calls put(value, data) for each of the five safety values.
template <class F>
void ForEachListSafetyValue(const TListSafety& s, F&& put) {
  put(list_values::kConfirmSubscriptions, s.confirm_subscriptions);
  put(list_values::kConfirmUnsubscriptions, s.confirm_unsubscriptions);
  put(list_values::kConfirmationDays, s.confirmation_days);
  put(list_values::kHandleBounces, s.handle_bounces);
  put(list_values::kBounceLimit, s.bounce_limit);
}

// The list's pacing values from the list key open in reg, each only when it
// exists: absent is off or the default. A stored number a send run would
// refuse (no whole number, or below its lowest) reads as the default, and
// its name is added to unsound when given; one above the highest the dialog
// shows reads as that highest.
TListPacing ReadListPacing(TRegistry& reg, std::vector<std::string>* unsound = nullptr);
// Calls put(value, data) for each of the three pacing values.
template <class F>
void ForEachListPacingValue(const TListPacing& p, F&& put) {
  put(list_values::kEachSubscriber, p.each_subscriber);
  put(list_values::kGroupSize, p.group_size);
  put(list_values::kMessagesPerMinute, p.messages_per_minute);
}

// Calls put(value, data) for each of the ten values the options dialog
// edits, texts first, in the order they are written.
template <class F>
void ForEachListValue(const TListSettings& l, F&& put) {
  put(list_values::kSubscribe, l.subscribe);
  put(list_values::kUnsubscribe, l.unsubscribe);
  put(list_values::kReturnEmail, l.return_email);
  put(list_values::kSendersName, l.senders_name);
  put(list_values::kReplySubscribe, l.reply_subscribe);
  put(list_values::kReplyUnsubscribe, l.reply_unsubscribe);
  put(list_values::kAppendUnsubscribe, l.append_unsubscribe);
  put(list_values::kDelete, l.delete_mail);
  put(list_values::kUseHeader, l.use_header);
  put(list_values::kUseSignature, l.use_signature);
}
// Opens the list's key (creating it; this is how a list comes into being)
// and writes all ten values.
void WriteListSettings(TRegistry& reg, const TListSettings& list);

}  // namespace settings
