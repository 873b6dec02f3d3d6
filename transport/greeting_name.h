// The name the SMTP client gives in its greeting command. Servers that check
// it (Postfix's reject_non_fqdn_helo_hostname, spam filters) want a fully
// qualified domain name or an address literal; a bare host name such as "vm"
// is refused or scored as spam. So the client sends the host's fully
// qualified name when it has one, and otherwise the literal of the local
// address of the connection: "[192.0.2.10]", "[IPv6:2001:db8::1]".
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>

namespace transport {

// A dotted name of letters, digits and hyphens that can name this host to
// the world: not a number, not "localhost" and not a ".localdomain" or
// ".localhost" stand-in. One final dot is allowed.
bool IsFullyQualifiedName(const std::string& name);

// The address literal of an IPv4 or IPv6 socket address (an IPv4 address
// mapped into IPv6 is written as IPv4); "" for any other family.
std::string AddressLiteral(const sockaddr* address, socklen_t length);

struct FullNameJob {
  std::atomic<bool> done{false};
  std::string host;  // the host name the job is for
  std::string name;  // its fully qualified name; "" when it has none
};

// The host's fully qualified name is its own name when that is qualified,
// else the canonical name the resolver gives for it. The lookup may wait on
// DNS, so it runs once per host name on a worker thread and every later
// caller shares its result; the job returned may not be done yet.
std::shared_ptr<const FullNameJob> LookUpFullHostName();

}  // namespace transport
