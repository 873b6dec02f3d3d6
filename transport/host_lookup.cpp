/*
 * Resolves a host name to its first IPv4 address on a detached worker thread that reports through
 * a shared job. Also looks up TCP service ports and formats addresses in dotted form.
 */
#include "transport/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>

#include "transport/errors.h"

namespace transport {

std::shared_ptr<HostLookupJob> StartHostLookup(const std::string& host) {
  auto job = std::make_shared<HostLookupJob>();
  std::thread([job, host] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // errno is cleared so that the mapping sees only what this call left behind.
    errno = 0;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (rc != 0) {
      job->error = WsaFromAddrInfo(rc, errno);
    } else if (!result || !result->ai_addr) {
      job->error = 11004;
    } else {
      // Only IPv4 was asked for, so the address is a sockaddr_in, and it is kept in network order.
      job->address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    }
    if (result) ::freeaddrinfo(result);
    job->done.store(true, std::memory_order_release);
  }).detach();
  return job;
}

uint16_t LookupServicePort(const std::string& service) {
  servent entry{};
  servent* found = nullptr;
  char buffer[1024];
  if (::getservbyname_r(service.c_str(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found)
    return 0;
  // s_port is stored in network order and is returned in host order.
  return ntohs(static_cast<uint16_t>(found->s_port));
}

std::string DottedAddress(uint32_t address) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

}  // namespace transport
