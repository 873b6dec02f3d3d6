/*
 * Stores pending confirmations as tab-separated lines: Parse turns the file's text into
 * TPendingRequest values and Text writes them back. Reads use TSubscriberFile::Read without the
 * lock. Every change goes through Change, which runs an edit on the freshly parsed requests inside
 * TSubscriberFile::Apply and rewrites the file only when the edit answers true. Lines ParseLine
 * refuses are left out of the list, so the first rewrite drops them.
 */
#include "lists/pending_requests.h"

#include <charconv>
#include <stdexcept>

#include "lists/entries.h"
#include "lists/subscriber_file.h"
#include "platform/text.h"

namespace lists {

namespace {

// Splits on every tab, so a valid line has exactly four; a trailing tab yields an empty last
// field, which the request check then refuses.
std::optional<TPendingRequest> ParseLine(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 5 || fields[0].empty() || fields[2].empty() || fields[4].empty()) return std::nullopt;
  if (fields[1] != "subscribe" && fields[1] != "unsubscribe") return std::nullopt;
  TPendingRequest request{fields[0], fields[1] == "unsubscribe", fields[2], 0, fields[4]};
  const std::string& t = fields[3];
  // The whole field must be a decimal integer: from_chars fails on "", and "12x" stops before the
  // end, so both lines are skipped.
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), request.time);
  if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return request;
}

std::vector<TPendingRequest> Parse(const std::string& text) {
  std::vector<TPendingRequest> out;
  for (const std::string& line : SubscriberLines(text)) {
    if (auto request = ParseLine(line)) out.push_back(std::move(*request));
  }
  return out;
}

std::string Text(const std::vector<TPendingRequest>& requests) {
  std::string text;
  for (const TPendingRequest& r : requests) {
    // Fields go out in the order ParseLine reads them back.
    text += r.token + '\t' + (r.unsubscribe ? "unsubscribe" : "subscribe") + '\t' + r.address + '\t' +
            std::to_string(r.time) + '\t' + r.request + "\r\n";
  }
  return text;
}

// One change of the file: the requests as they are on disk now, changed by
// edit, written back when it says so.
void Change(const std::string& path, const std::function<bool(std::vector<TPendingRequest>&)>& edit) {
  TSubscriberFile(path).Apply([&](std::string& text, bool) {
    std::vector<TPendingRequest> requests = Parse(text);
    if (!edit(requests)) return false;
    text = Text(requests);
    return true;
  });
}

}  // namespace

std::vector<TPendingRequest> TPendingRequests::Read() const {
  // The same reading members.usr has: no file is no request, a file that
  // cannot be read raises.
  return Parse(EntriesText(TSubscriberFile(path_).Read()));
}

// Answers the first request with the token; any later one with the same token is not looked at.
std::optional<TPendingRequest> TPendingRequests::Find(const std::string& token) const {
  for (TPendingRequest& r : Read()) {
    if (r.token == token) return std::move(r);
  }
  return std::nullopt;
}

bool TPendingRequests::HasRequest(const std::string& request) const {
  for (const TPendingRequest& r : Read()) {
    if (r.request == request) return true;
  }
  return false;
}

std::string TPendingRequests::Put(const std::string& address, bool unsubscribe, const std::string& new_token,
                                  int64_t time, const std::string& request) {
  // Checked before Change takes the lock, so a refused value leaves the file untouched.
  for (const std::string* field : {&address, &request}) {
    if (field->find_first_of("\t\r\n") != std::string::npos || field->empty()) {
      throw std::invalid_argument("a value that cannot be kept in a line: \"" + *field + "\"");
    }
  }
  std::string token = new_token;
  // A waiting request of the same kind for the same address (case-blind) keeps its token, with
  // time and request renewed: a second subscribe of one address answers the first token. Otherwise
  // new_token is appended and answered.
  Change(path_, [&](std::vector<TPendingRequest>& requests) {
    for (TPendingRequest& r : requests) {
      if (r.unsubscribe == unsubscribe && SameEntry(r.address, address)) {
        r.time = time;
        r.request = request;
        token = r.token;
        return true;
      }
    }
    requests.push_back({new_token, unsubscribe, address, time, request});
    return true;
  });
  return token;
}

bool TPendingRequests::Remove(const std::string& token) {
  bool removed = false;
  Change(path_, [&](std::vector<TPendingRequest>& requests) {
    // removed turns true inside the predicate only for a matching token, so Change skips the write
    // when none matched.
    std::erase_if(requests, [&](const TPendingRequest& r) { return r.token == token && (removed = true); });
    return removed;
  });
  return removed;
}

std::vector<TPendingRequest> TPendingRequests::RemoveOlderThan(int64_t cutoff) {
  std::vector<TPendingRequest> gone;
  // No file means nothing is older, and returning here avoids taking the lock and creating the
  // lock file.
  if (!TSubscriberFile(path_).Exists()) return gone;
  Change(path_, [&](std::vector<TPendingRequest>& requests) {
    std::erase_if(requests, [&](const TPendingRequest& r) {
      if (r.time >= cutoff) return false;
      gone.push_back(r);
      return true;
    });
    // Rewrites only when something was taken out; gone holds copies of the removed requests in
    // file order.
    return !gone.empty();
  });
  return gone;
}

}  // namespace lists
