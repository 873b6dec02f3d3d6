/*
 * Chooses and checks the name a mail client can announce for this host. IsFullyQualifiedName
 * rejects bare, local and numeric names. AddressLiteral writes a socket address in brackets.
 * LookUpFullHostName resolves the canonical name once per host name on a detached thread and
 * shares that job through a mutex-guarded static. A caller may read the job's name only after it
 * sees done true.
 */
#include "transport/greeting_name.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace transport {
namespace {

bool LabelChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::vector<std::string> Labels(const std::string& name) {
  std::vector<std::string> labels;
  size_t start = 0;
  for (;;) {
    const size_t dot = name.find('.', start);
    labels.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return labels;
    start = dot + 1;
  }
}

std::string OwnHostName() {
  char name[256] = {};
  // One byte is held back, so the zeroed buffer stays terminated even when the name fills it.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string CanonicalName(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return "";
  std::string name = result && result->ai_canonname ? result->ai_canonname : "";
  ::freeaddrinfo(result);
  return name;
}

std::string WithoutFinalDot(std::string name) {
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

}  // namespace

bool IsFullyQualifiedName(const std::string& text) {
  const std::string name = WithoutFinalDot(text);
  // 253 characters is the limit once any final dot is gone. Labels are checked lower-cased, so
  // "LOCALHOST" is rejected too.
  if (name.empty() || name.size() > 253) return false;
  const std::vector<std::string> labels = Labels(Lower(name));
  // A single label such as "vm" is a bare host name, not a qualified one.
  if (labels.size() < 2) return false;
  for (const std::string& label : labels) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
      if (!LabelChar(c)) return false;
    // Names that stand for "this machine" tell a server nothing.
    if (label == "localhost") return false;
  }
  const std::string& top = labels.back();
  if (top == "localdomain") return false;
  // A top-level label of digits makes the name look like an address.
  bool digits = true;
  for (const char c : top) digits = digits && c >= '0' && c <= '9';
  return !digits;
}

std::string AddressLiteral(const sockaddr* address, socklen_t length) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    if (!::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) return "";
    return std::string("[") + text + "]";
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      in_addr v4{};
      std::memcpy(&v4, v6->sin6_addr.s6_addr + 12, sizeof v4);
      if (!::inet_ntop(AF_INET, &v4, text, sizeof text)) return "";
      return std::string("[") + text + "]";
    }
    if (!::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text)) return "";
    return std::string("[IPv6:") + text + "]";
  }
  return "";
}

std::shared_ptr<const FullNameJob> LookUpFullHostName() {
  static std::mutex mutex;
  static std::shared_ptr<FullNameJob> current;
  const std::string host = OwnHostName();
  std::lock_guard lock(mutex);
  // The host may be renamed while a program runs; a new name gets a new job.
  if (current && current->host == host) return current;
  auto job = std::make_shared<FullNameJob>();
  job->host = host;
  // An empty or already qualified host name needs no lookup, so its job is done at once; an empty
  // host leaves an empty name.
  if (host.empty() || IsFullyQualifiedName(host)) {
    job->name = WithoutFinalDot(host);
    job->done = true;
  } else {
    try {
      // The thread holds its own reference to the job, so the job outlives any caller. The release
      // store makes name visible to a reader that sees done true.
      std::thread([job] {
        const std::string canonical = CanonicalName(job->host);
        if (IsFullyQualifiedName(canonical)) job->name = WithoutFinalDot(canonical);
        job->done.store(true, std::memory_order_release);
      }).detach();
    } catch (const std::system_error&) {
      job->done = true;  // no thread to spare: the address literal will do
    }
  }
  current = job;
  return current;
}

}  // namespace transport
