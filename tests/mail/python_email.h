// Runs Python's email package over a message text (a real peer, not our own
// decoder) and returns what it read.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PythonReading {
  std::multimap<std::string, std::string> items;  // key -> value, in order per key
  std::vector<std::string> All(const std::string& key) const;
  std::string One(const std::string& key) const;  // first or ""
};

// Fails the current test (ADD_FAILURE) when python3 cannot run.
PythonReading ReadWithPython(const std::string& message_text);
