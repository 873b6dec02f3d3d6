// What the newsletter window knows of the settings store: the program
// options the settings refresh reads, and the values a list selection reads
// from the list's key. Plain reads, without a window, so tests reach the
// rules ("only when present", "keeps the previous value") directly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "transport/tls.h"

namespace newsletter {

// How the send run's connection is protected and who logs in.
struct SmtpSecurity {
  transport::TSecurity security = transport::secNone;  // Options "SMTP Security"
  std::vector<std::string> trusted;  // fingerprints trusted for the SMTP server
  std::string user;                  // Options "SMTP Username"; no login when empty
  std::string password;              // Options "SMTP Password"
};

struct WindowSettings {
  std::string data_folder;      // Options "Path"
  std::string watched_address;  // Options "Monitor", for the unsubscribe footer
  std::string smtp_server;      // Options "SMTP Server"
  SmtpSecurity smtp_security;
  // The sender of every newsletter message: the Options values at a refresh,
  // the list's own at a selection; each at most 255 bytes.
  std::string sender_name;
  std::string sender_address;
  bool footer_flag = false;  // the list's "Append UnSubscribe"
  std::string unsubscribe_keyword;
};

// The settings refresh: "Path" and "Monitor" always (empty when absent);
// "SMTP Server", "Sender Name" and "Sender E-mail" only when present, else
// the values stay as they were; the security, login and trusted certificates
// as they are stored now (absent: plain, no login). Creates the Options key
// when missing.
void ReadProgramOptions(WindowSettings& settings);

// The names of the mailing lists, in the store's order (creates the key).
std::vector<std::string> ListNames();

// The stored name of the list called name (names match without regard to
// case), or nothing when no list has it or name is empty.
std::optional<std::string> FindList(const std::string& name);

// A selection's reading of the list's key (created when missing): the return
// address and sender name (cut to 255 bytes), the footer flag only when the
// list has one, and the keyword. Answers whether the header is to be used.
bool ReadListValues(const std::string& list, WindowSettings& settings);

}  // namespace newsletter
