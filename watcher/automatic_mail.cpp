#include "watcher/automatic_mail.h"

#include "mail/address.h"
#include "mail/delivery_status.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace watcher {

namespace {

bool HasHeader(const mail::TmsHeaders& headers, const std::string& name) {
  const std::string prefix = platform::LowerCaseAscii(name) + ":";
  for (const std::string& line : headers.Items()) {
    if (platform::LowerCaseAscii(line.substr(0, prefix.size())) == prefix) return true;
  }
  return false;
}

std::string Lower(const mail::TmsHeaders& headers, const char* name) {
  return platform::LowerCaseAscii(mail::GetHeaderValue(headers, name));
}

// The mailbox's local part, in small letters.
std::string LocalPart(const std::string& from) {
  std::string address, name;
  try {
    mail::SplitAddress(from, address, name);
  } catch (const platform::Exception&) {
    return "";
  }
  return platform::LowerCaseAscii(address.substr(0, address.rfind('@')));
}

}  // namespace

std::string AutomaticMailReason(const mail::TmsHeaders& headers) {
  // RFC 3834: anything but "no" marks a robot's mail; the value may carry
  // parameters ("auto-replied; owner-email=...").
  if (const std::string value = mail::GetHeaderValue(headers, "Auto-Submitted"); !value.empty()) {
    const std::string keyword = platform::LowerCaseAscii(mail::FirstToken(value));
    if (keyword != "no") return "Auto-Submitted: " + keyword;
  }
  if (const std::string precedence = Lower(headers, "Precedence");
      precedence == "bulk" || precedence == "junk" || precedence == "list") {
    return "Precedence: " + precedence;
  }
  if (HasHeader(headers, "List-Id")) return "List-Id";
  // Delivery reports and their kin go out with an empty return path, so
  // that nothing answers them; a server that delivered one says so here.
  if (std::string path = mail::GetHeaderValue(headers, "Return-Path"); !path.empty()) {
    std::erase(path, ' ');
    if (path == "<>") return "Return-Path: <>";
  }
  for (const char* robot : {"mailer-daemon", "postmaster"}) {
    if (LocalPart(mail::GetHeaderValue(headers, "From")) == robot ||
        LocalPart(mail::GetHeaderValue(headers, "Sender")) == robot) {
      return std::string("sender ") + (robot[0] == 'm' ? "MAILER-DAEMON" : "postmaster");
    }
  }
  if (mail::LooksLikeDeliveryReport(headers)) return "delivery report";
  // The marks common answering machines set beside (or instead of) the
  // standard one.
  for (const char* mark : {"X-Autoreply", "X-Autorespond"}) {
    if (HasHeader(headers, mark)) return mark;
  }
  return "";
}

}  // namespace watcher
