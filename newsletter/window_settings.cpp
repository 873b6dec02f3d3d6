/*
 * Reads the settings store into WindowSettings. Program options come from the Options key, list
 * names from the lists key, and per-list values from the list's own key. Each function opens its
 * own registry object and creates the key when it is missing. It fills only the fields its rules
 * name, so fields it does not touch keep what an earlier refresh or selection put there.
 */
#include "newsletter/window_settings.h"

#include "platform/text.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/server_access.h"
#include "settings/passwords.h"

namespace newsletter {

namespace options = settings::options;
namespace list_values = settings::list_values;
using settings::Read;
using settings::ReadIfExists;

void ReadProgramOptions(WindowSettings& s) {
  settings::TRegistry reg;
  reg.OpenKey(settings::kOptionsKey, true);
  s.data_folder = Read(reg, options::kPath);
  s.watched_address = Read(reg, options::kMonitor);
  if (const auto server = ReadIfExists(reg, options::kSmtpServer)) s.smtp_server = *server;
  SmtpSecurity& security = s.smtp_security;
  security.security = settings::SecurityFromText(Read(reg, options::kSmtpSecurity));
  security.user = Read(reg, options::kSmtpUsername);
  security.password = settings::ReadPassword(reg, options::kSmtpPassword);
  // The trusted list is looked up for a server identity built from the server and security level,
  // so it must come after both are set. With no stored server, it uses the server kept from
  // before.
  security.trusted = settings::TrustedFor(
      Read(reg, options::kTrustedCertificates),
      settings::ServerIdentity(settings::TProtocol::Smtp, s.smtp_server, security.security));
  if (const auto name = ReadIfExists(reg, options::kSenderName)) s.sender_name = platform::CutShortString(*name);
  if (const auto address = ReadIfExists(reg, options::kSenderEmail))
    s.sender_address = platform::CutShortString(*address);
}

std::vector<std::string> ListNames() {
  settings::TRegistry reg;
  reg.OpenKey(settings::kListsKey, true);
  return reg.KeyNames();
}

std::optional<std::string> FindList(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // The stored spelling is returned, not name, so asking for "news" finds a list stored as "News";
  // with several matches the first in store order wins.
  for (const std::string& list : ListNames())
    if (platform::SameTextAscii(list, name)) return list;
  return std::nullopt;
}

bool ReadListValues(const std::string& list, WindowSettings& s) {
  settings::TRegistry reg;
  reg.OpenKey(settings::ListKey(list), true);
  // A missing header flag reads as false; it is returned, not kept in settings, so it never
  // carries over from another list.
  const bool use_header = ReadIfExists(reg, list_values::kUseHeader).value_or(false);
  // Return address and sender name are always overwritten, with empty text when absent, replacing
  // the Options values a refresh left.
  s.sender_address = platform::CutShortString(Read(reg, list_values::kReturnEmail));
  s.sender_name = platform::CutShortString(Read(reg, list_values::kSendersName));
  // An absent flag keeps the footer as the previous list had it.
  if (const auto footer = ReadIfExists(reg, list_values::kAppendUnsubscribe)) s.footer_flag = *footer;
  s.unsubscribe_keyword = Read(reg, list_values::kUnsubscribe);
  return use_header;
}

}  // namespace newsletter
