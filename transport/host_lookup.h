// Host-name lookup off the window thread. getaddrinfo may block for seconds
// on a slow resolver, so it runs on a worker thread while the socket's wait
// keeps pumping messages and watching its time limit and cancel flag. A
// lookup that is abandoned (time-out, cancel) simply finishes unseen: the
// worker holds its own reference to the job.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace transport {

struct HostLookupJob {
  std::atomic<bool> done{false};
  int error = 0;          // Windows Sockets number, 0 on success
  uint32_t address = 0;   // first IPv4 address, network order
};

// Starts the lookup; raises std::system_error when no thread can be made.
std::shared_ptr<HostLookupJob> StartHostLookup(const std::string& host);

// The port of a TCP service from the services database, host order; 0 when
// the service is unknown.
uint16_t LookupServicePort(const std::string& service);

// Four decimal numbers joined by ".", from a network-order address.
std::string DottedAddress(uint32_t address);

}  // namespace transport
