// The requests of a list that wait for their requester's confirmation
// ("pending.txt" in the list folder): one line per request,
//
//   <token> TAB subscribe|unsubscribe TAB <address> TAB <seconds since 1970>
//     TAB <the request mail's identity> CR LF
//
// Only the watcher writes the file, each change through the rules of
// members.usr (TSubscriberFile::Apply: the file's own lock, "pending.lck",
// and an atomic replacement), so a crash leaves the old or the new file.
// A line that does not read as a request is skipped on reading and dropped
// at the next change: a damaged file costs the requests on its good lines
// nothing, and never stops a cycle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lists {

struct TPendingRequest {
  std::string token;
  bool unsubscribe = false;
  std::string address;
  int64_t time = 0;  // when it was asked for, seconds since 1970 (UTC)
  std::string request;  // which mail asked (the last one, when asked again)
  bool operator==(const TPendingRequest&) const = default;
};

class TPendingRequests {
 public:
  explicit TPendingRequests(std::string path) : path_(std::move(path)) {}

  // Every request the file holds now, in file order; none without a file.
  std::vector<TPendingRequest> Read() const;
  std::optional<TPendingRequest> Find(const std::string& token) const;
  // Whether a request that mail made is waiting (the same mail read again
  // in a later cycle asks for nothing new).
  bool HasRequest(const std::string& request) const;

  // Keeps a request of the address for that kind, asked for at `time`. When
  // one is already waiting its token stays (so the first confirmation mail
  // still works) and its time is renewed; otherwise new_token is its token.
  // request names the mail that asked. Answers the token the confirmation
  // mail is to carry. An address or request holding a tab or a line end is
  // refused (std::invalid_argument): it could not be read back as it was.
  std::string Put(const std::string& address, bool unsubscribe, const std::string& new_token, int64_t time,
                  const std::string& request = "-");
  // Takes out the request with this token; false when there was none.
  bool Remove(const std::string& token);
  // Takes out the requests asked for before `cutoff`, and answers them.
  std::vector<TPendingRequest> RemoveOlderThan(int64_t cutoff);

 private:
  std::string path_;
};

}  // namespace lists
