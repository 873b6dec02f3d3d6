#include "mail/delivery_status.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>

#include "mail/address.h"
#include "mail/message.h"
#include "platform/streams.h"
#include "platform/text.h"

namespace mail {

namespace {

using platform::LowerCaseAscii;
using platform::TrimBlanks;

// Bounds that keep a hostile or broken report cheap: a status part is read up
// to this size, forwarded messages this deep, and a report names at most so
// many recipients.
constexpr size_t kMaxStatusBytes = 1 << 20;
constexpr size_t kMaxForwardedBytes = 16 << 20;
constexpr int kMaxForwardDepth = 3;
constexpr size_t kMaxRecipients = 1000;
constexpr size_t kMaxDiagnosticBytes = 1000;
// The text scan of a non-standard bounce looks only this far.
constexpr int kMaxScannedLines = 400;
constexpr size_t kMaxScannedLineBytes = 1000;
constexpr int kMaxHeaderRecipients = 100;
constexpr int kLinesAfterAddress = 6;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool IsStatusType(std::string_view type) {
  const std::string t = LowerCaseAscii(TrimBlanks(type));
  return t == "message/delivery-status" || t == "message/global-delivery-status";
}

// The text without RFC 5322 comments (nested, with backslash escapes);
// parentheses inside a quoted string are no comment.
std::string WithoutComments(std::string_view text) {
  std::string out;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (depth == 0 && c == '"') quoted = !quoted;
    if ((quoted || depth > 0) && c == '\\' && i + 1 < text.size()) {
      if (depth == 0) {
        out += c;
        out += text[i + 1];
      }
      ++i;
      continue;
    }
    if (!quoted && c == '(') {
      ++depth;
      continue;
    }
    if (!quoted && c == ')' && depth > 0) {
      --depth;
      if (depth == 0) out += ' ';
      continue;
    }
    if (depth == 0) out += c;
  }
  return TrimBlanks(out);
}

// "5.1.1": class 2, 4 or 5, then 1-3 and 1-3 digits.
bool IsStatusCode(std::string_view s) {
  if (s.size() < 5 || (s[0] != '2' && s[0] != '4' && s[0] != '5') || s[1] != '.') return false;
  size_t i = 2, digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (digits < 1 || digits > 3 || i >= s.size() || s[i] != '.') return false;
  ++i;
  digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  return digits >= 1 && digits <= 3 && i == s.size();
}

bool IsCodeBoundary(std::string_view text, size_t at) {
  if (at >= text.size()) return true;
  const unsigned char c = static_cast<unsigned char>(text[at]);
  return !std::isalnum(c) && c != '.';
}

// The first enhanced status code ("5.1.1") standing as a word in text.
std::string FindStatusCode(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '2' && text[i] != '4' && text[i] != '5') continue;
    if (i > 0 && !IsCodeBoundary(text, i - 1)) continue;
    size_t end = i;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
    std::string_view word = text.substr(i, end - i);
    // A full stop ending a sentence is not part of the code.
    if (word.back() == '.') word.remove_suffix(1);
    const bool word_ends = end == text.size() || !std::isalpha(static_cast<unsigned char>(text[end]));
    if (word_ends && IsStatusCode(word)) return std::string(word);
    i = end - 1;
  }
  return {};
}

// The class of the first SMTP reply code (4xx or 5xx) standing as a word.
char FindReplyClass(std::string_view text) {
  for (size_t i = 0; i + 3 <= text.size(); ++i) {
    if ((text[i] != '4' && text[i] != '5') || (i > 0 && !IsCodeBoundary(text, i - 1))) continue;
    if (!std::isdigit(static_cast<unsigned char>(text[i + 1])) || !std::isdigit(static_cast<unsigned char>(text[i + 2])))
      continue;
    // "550 " or "550-" (a reply's continuation line); not "550.5" or "5501".
    if (i + 3 == text.size() || text[i + 3] == ' ' || text[i + 3] == '-') return text[i];
  }
  return 0;
}

// The mailbox of an address field ("rfc822; <jane@example.org> (Jane)"):
// empty for address types other than rfc822 and utf-8, and for what is no
// single mailbox.
std::string RecipientAddress(std::string_view value) {
  std::string v = WithoutComments(value);
  std::string_view address = v;
  const size_t semicolon = v.find(';');
  if (semicolon != std::string::npos) {
    const std::string type = LowerCaseAscii(TrimBlanks(address.substr(0, semicolon)));
    if (type != "rfc822" && type != "utf-8") return {};
    address = address.substr(semicolon + 1);
  }
  std::string a = TrimBlanks(address);
  if (a.size() >= 2 && a.front() == '<' && a.back() == '>') a = TrimBlanks(a.substr(1, a.size() - 2));
  const size_t at = a.rfind('@');
  if (at == std::string::npos || at == 0 || at + 1 == a.size()) return {};
  for (char c : a)
    if (IsBlank(c) || c == '<' || c == '>' || c == ',' || static_cast<unsigned char>(c) < 32) return {};
  return a;
}

// The words of a Diagnostic-Code after its type ("smtp; 550 5.1.1 ...").
std::string DiagnosticText(std::string_view value) {
  std::string_view text = value;
  const size_t semicolon = text.find(';');
  if (semicolon != std::string_view::npos) {
    std::string type = LowerCaseAscii(TrimBlanks(text.substr(0, semicolon)));
    if (!type.empty() && type.find(' ') == std::string::npos) text = text.substr(semicolon + 1);
  }
  return platform::CutShortString(TrimBlanks(text), kMaxDiagnosticBytes);
}

class RecipientCollector {
 public:
  explicit RecipientCollector(std::vector<FailedRecipient>& out) : out_(out) {}
  void Add(FailedRecipient r) {
    if (r.address.empty() || out_.size() >= kMaxRecipients) return;
    for (const auto& known : out_)
      if (platform::SameTextAscii(known.address, r.address)) return;
    out_.push_back(std::move(r));
  }
  bool Full() const { return out_.size() >= kMaxRecipients; }

 private:
  std::vector<FailedRecipient>& out_;
};

// ---- finding the report in a message ----

std::string Lower(const std::string& s) { return LowerCaseAscii(s); }

bool FromMailSystem(const platform::TStringList& headers) {
  std::string address, name;
  try {
    SplitAddress(GetHeaderValue(headers, "From"), address, name);
  } catch (const std::exception&) {
    return false;
  }
  const std::string local = Lower(address.substr(0, address.find('@')));
  static const std::array<const char*, 5> kDaemons = {"mailer-daemon", "postmaster", "mail-daemon", "mailerdaemon",
                                                      "mdaemon"};
  for (const char* d : kDaemons)
    if (local == d) return true;
  const std::string n = Lower(name);
  if (Contains(n, "mail delivery") || Contains(n, "mailer-daemon") || Contains(n, "postmaster")) return true;
  return WithoutComments(GetHeaderValue(headers, "Return-Path")) == "<>";
}

bool BounceSubject(const std::string& subject) {
  static const std::array<const char*, 16> kPhrases = {
      "undelivered mail",  // Postfix "Undelivered Mail Returned to Sender"
      "delivery status notification",
      "mail delivery failed",  // Exim
      "undeliverable",         // Exchange "Undeliverable: ..."
      "failure notice",        // qmail, Yahoo
      "returned mail",         // Sendmail "Returned mail: see transcript..."
      "delivery failure",
      "delivery has failed",
      "delivery failed",
      "could not be delivered",
      "not delivered",
      "delayed mail",  // Postfix "Delayed Mail (still being retried)"
      "delivery delayed",
      "mail delivery system",
      "non-delivery",
      "nondeliverable",
  };
  const std::string s = Lower(subject);
  for (const char* p : kPhrases)
    if (Contains(s, p)) return true;
  return false;
}

bool IsStandardReport(const platform::TStringList& headers) {
  const std::string type = GetHeaderValue(headers, "Content-Type");
  if (Lower(FirstToken(type)) != "multipart/report") return false;
  const std::string kind = Lower(TrimBlanks(GetParamValue("report-type", type)));
  return kind == "delivery-status" || kind == "global-delivery-status";
}

// True when a report part speaks of any recipient: what it says then
// stands, and nothing is guessed from elsewhere.
bool ReadStatusParts(const TmsMessage& message, RecipientCollector& found) {
  bool spoke = false;
  const TmsAttList& parts = message.Attachments();
  for (int i = 0; i < parts.Count() && !found.Full(); ++i) {
    const TmsAttItem& part = parts[i];
    if (!IsStatusType(part.ContentType())) continue;
    const std::string& data = part.Data().DataString();
    const DeliveryStatus status = ParseDeliveryStatus(std::string_view(data).substr(0, kMaxStatusBytes));
    spoke = spoke || !status.per_recipient.empty();
    for (auto& r : FailedRecipientsOf(status)) found.Add(std::move(r));
  }
  return spoke;
}

// The status near a recipient in a bounce's text: the lines from the one
// naming it (at most a few, up to the next blank line after some text).
void StatusNear(const std::vector<std::string>& lines, size_t from, FailedRecipient& r) {
  std::string near;
  for (size_t i = from; i < lines.size() && i < from + kLinesAfterAddress; ++i) {
    const std::string line = TrimBlanks(lines[i]);
    if (line.empty()) {
      if (near.empty()) continue;
      break;
    }
    if (!near.empty()) near += ' ';
    near += line;
  }
  r.status = FindStatusCode(near);
  r.status_class = r.status.empty() ? FindReplyClass(near) : r.status[0];
  if (r.status_class == '2') r.status_class = 0;
  // The address line alone says nothing of the failure.
  if (r.diagnostic.empty() && near != TrimBlanks(lines[from]))
    r.diagnostic = platform::CutShortString(near, kMaxDiagnosticBytes);
}

std::vector<std::string> BodyLines(const TmsMessage& message) {
  const auto& items = message.Body().Items();
  const size_t n = std::min(items.size(), static_cast<size_t>(kMaxScannedLines));
  std::vector<std::string> lines;
  lines.reserve(n);
  for (size_t i = 0; i < n; ++i) lines.push_back(items[i].substr(0, kMaxScannedLineBytes));
  return lines;
}

// Exim names the recipients it gave up on in X-Failed-Recipients (never in a
// delay warning); the text may give their status.
void ReadFailedRecipientsHeader(const TmsMessage& message, RecipientCollector& found) {
  platform::TStringList list;
  GetHeaderAddresses(message.Headers(), "X-Failed-Recipients", list);
  if (list.Empty()) return;
  const std::vector<std::string> lines = BodyLines(message);
  std::vector<std::string> lower;
  for (const auto& line : lines) lower.push_back(Lower(line));
  for (int i = 0; i < list.Count() && i < kMaxHeaderRecipients; ++i) {
    FailedRecipient r;
    r.address = RecipientAddress(list[i]);
    if (r.address.empty()) continue;
    const std::string address = Lower(r.address);
    for (size_t l = 0; l < lines.size(); ++l) {
      if (!Contains(lower[l], address)) continue;
      StatusNear(lines, l, r);
      break;
    }
    if (r.status_class != '4') r.status_class = '5';
    r.action = "failed";
    found.Add(std::move(r));
  }
}

// The sentences non-standard bounces put before the failed addresses.
bool IntroducesFailures(const std::string& lower) {
  static const std::array<const char*, 9> kIntros = {
      "wasn't able to deliver your message to the following",  // qmail
      "could not be delivered to one or more",                  // Postfix, Exim
      "the following address(es) failed",                       // Exim
      "delivery to the following recipient failed",             // Gmail
      "delivery to the following recipients failed",            // Exchange
      "your message could not be delivered to",
      "could not deliver your message to the following",
      "delivery has failed to these recipients",
      "message was undeliverable to the following",
  };
  for (const char* p : kIntros)
    if (Contains(lower, p)) return true;
  return false;
}

// Where the bounce starts quoting the returned message: nothing after it is
// the bounce's own word.
bool StartsReturnedCopy(const std::string& lower) {
  return Contains(lower, "copy of the message") || Contains(lower, "original message") ||
         Contains(lower, "message headers follow") || Contains(lower, "below this line") ||
         lower.rfind("received:", 0) == 0 || lower.rfind("return-path:", 0) == 0;
}

// An address standing alone on its line ("jane@example.org", "<jane@...>",
// "<jane@...>: host said ..."), as bounces list them.
std::string AddressOnLine(const std::string& line) {
  std::string t = TrimBlanks(line);
  if (t.empty()) return {};
  if (t.front() == '<') {
    const size_t close = t.find('>');
    if (close == std::string::npos) return {};
    const std::string rest = TrimBlanks(t.substr(close + 1));
    if (!rest.empty() && rest.front() != ':') return {};
    return RecipientAddress(t.substr(0, close + 1));
  }
  if (t.back() == ':') t.pop_back();
  return RecipientAddress(t);
}

// A bounce without a report: the addresses listed after a known sentence,
// each with the status found next to it or a plain "permanent"/"temporary"
// in the text. An address whose failure class cannot be told is left out.
void ScanBounceText(const TmsMessage& message, RecipientCollector& found) {
  const std::vector<std::string> lines = BodyLines(message);
  std::string all, previous;
  size_t start = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string lower = Lower(TrimBlanks(lines[i]));
    if (StartsReturnedCopy(lower)) break;
    // The sentence may be wrapped onto the next line.
    if (start == lines.size() && IntroducesFailures(previous + ' ' + lower)) start = i + 1;
    all += lower;
    all += ' ';
    previous = lower;
  }
  if (start == lines.size()) return;
  char text_class = 0;
  if (Contains(all, "permanent error") || Contains(all, "failed permanently") || Contains(all, "permanent failure"))
    text_class = '5';
  else if (Contains(all, "temporary error") || Contains(all, "will keep trying") ||
           Contains(all, "still being retried") || Contains(all, "will continue trying"))
    text_class = '4';
  for (size_t i = start; i < lines.size(); ++i) {
    if (StartsReturnedCopy(Lower(lines[i]))) break;
    FailedRecipient r;
    r.address = AddressOnLine(lines[i]);
    if (r.address.empty()) continue;
    StatusNear(lines, i, r);
    if (r.status_class == 0) r.status_class = text_class;
    if (r.status_class == 0) continue;
    r.action = r.status_class == '5' ? "failed" : "delayed";
    found.Add(std::move(r));
  }
}

bool DecodeForwarded(const TmsAttItem& part, TmsMessage& inner) {
  if (part.Data().Size() <= 0 || static_cast<size_t>(part.Data().Size()) > kMaxForwardedBytes) return false;
  try {
    platform::TMemoryStream in;
    in.WriteString(part.Data().DataString());
    in.SetPosition(0);
    inner.DecodeFromStream(in);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ReadReport(const TmsMessage& message, int depth, RecipientCollector& found, std::vector<FailedRecipient>& out) {
  if (ReadStatusParts(message, found)) return;
  ReadFailedRecipientsHeader(message, found);
  if (!out.empty()) return;
  // A report forwarded as an attached message (a provider wrapping the
  // bounce it received, a forward to the list address).
  if (depth < kMaxForwardDepth) {
    const TmsAttList& parts = message.Attachments();
    for (int i = 0; i < parts.Count() && out.empty(); ++i) {
      if (Lower(parts[i].ContentType()) != "message/rfc822") continue;
      TmsMessage inner;
      if (DecodeForwarded(parts[i], inner)) ReadReport(inner, depth + 1, found, out);
    }
    if (!out.empty()) return;
  }
  if (FromMailSystem(message.Headers())) ScanBounceText(message, found);
}

}  // namespace

DeliveryStatus ParseDeliveryStatus(std::string_view text) {
  DeliveryStatus status;
  text = text.substr(0, kMaxStatusBytes);
  std::vector<StatusGroup> groups(1);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    // A line ends at CR LF, CR or LF.
    pos = end;
    if (pos < text.size()) pos += text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    StatusGroup& group = groups.back();
    const std::string trimmed = TrimBlanks(line);
    if (trimmed.empty()) {
      if (!group.empty()) groups.emplace_back();
      continue;
    }
    if (IsBlank(line.front())) {
      // A folded line continues the field before it.
      if (!group.empty()) {
        group.back().value += group.back().value.empty() ? "" : " ";
        group.back().value += trimmed;
      }
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = TrimBlanks(line.substr(0, colon));
    if (name.empty() || name.find(' ') != std::string::npos) continue;
    group.push_back({std::move(name), TrimBlanks(line.substr(colon + 1))});
  }
  bool per_message_seen = false;
  for (auto& group : groups) {
    if (group.empty()) continue;
    const bool recipient = !FieldValue(group, "Final-Recipient").empty() || !FieldValue(group, "Original-Recipient").empty();
    if (recipient) {
      status.per_recipient.push_back(std::move(group));
    } else if (!per_message_seen && status.per_recipient.empty()) {
      status.per_message = std::move(group);
      per_message_seen = true;
    }
  }
  return status;
}

std::string FieldValue(const StatusGroup& group, std::string_view name) {
  for (const auto& field : group)
    if (platform::SameTextAscii(field.name, name)) return field.value;
  return {};
}

std::vector<FailedRecipient> FailedRecipientsOf(const DeliveryStatus& status) {
  std::vector<FailedRecipient> out;
  RecipientCollector found(out);
  for (const auto& group : status.per_recipient) {
    FailedRecipient r;
    // The address as the sender gave it is the one its list holds; the
    // final one may be where an alias or a forward led.
    r.address = RecipientAddress(FieldValue(group, "Original-Recipient"));
    if (r.address.empty()) r.address = RecipientAddress(FieldValue(group, "Final-Recipient"));
    if (r.address.empty()) continue;
    const std::string action = Lower(WithoutComments(FieldValue(group, "Action")));
    r.action = action.substr(0, action.find_first_of(" \t"));
    const std::string code = WithoutComments(FieldValue(group, "Status"));
    const std::string first = code.substr(0, code.find_first_of(" \t"));
    if (IsStatusCode(first)) r.status = first;
    r.diagnostic = DiagnosticText(FieldValue(group, "Diagnostic-Code"));
    if (r.status.empty()) r.status = FindStatusCode(r.diagnostic);
    r.status_class = r.status.empty() ? FindReplyClass(r.diagnostic) : r.status[0];
    if (r.status_class == '2') r.status_class = 0;
    // A delayed message is still being tried: never a permanent failure,
    // whatever code came with it.
    if (r.action == "delayed") r.status_class = '4';
    const bool reported = r.action == "failed" || r.action == "delayed" || (r.action.empty() && r.status_class != 0);
    if (reported) found.Add(std::move(r));
  }
  return out;
}

bool LooksLikeDeliveryReport(const TmsHeaders& headers) {
  if (IsStandardReport(headers)) return true;
  if (!GetHeaderValue(headers, "X-Failed-Recipients").empty()) return true;
  return FromMailSystem(headers) && BounceSubject(GetHeaderValue(headers, "Subject"));
}

std::vector<FailedRecipient> ReadDeliveryReport(const TmsMessage& message) {
  std::vector<FailedRecipient> out;
  try {
    RecipientCollector found(out);
    ReadReport(message, 0, found, out);
  } catch (const std::exception&) {
    // What was read before the fault stands; nothing else is guessed.
  }
  return out;
}

}  // namespace mail
