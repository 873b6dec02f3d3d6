// Records the events of a transport component as short texts, in order, so
// a test can compare the whole sequence ("OnError:Operation timed out").
#pragma once

#include <string>
#include <vector>

#include "transport/socket.h"

namespace transport_test {

struct EventLog {
  std::vector<std::string> events;
  void Attach(transport::TagSocket& s) {
    s.OnOpen = [this](transport::TagSocket*) { events.push_back("OnOpen"); };
    s.OnClosing = [this](transport::TagSocket*) { events.push_back("OnClosing"); };
    s.OnClosed = [this](transport::TagSocket*) { events.push_back("OnClosed"); };
    s.OnCancel = [this](transport::TagSocket*) { events.push_back("OnCancel"); };
    s.OnError = [this](transport::TagSocket*, std::string& msg) { events.push_back("OnError:" + msg); };
  }
  void Add(const std::string& e) { events.push_back(e); }
  // Events from the first with this prefix on.
  std::vector<std::string> From(const std::string& first) const {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i].rfind(first, 0) == 0) return {events.begin() + static_cast<long>(i), events.end()};
    return {};
  }
};

}  // namespace transport_test
