// Runs Python's email package over a message text (a real peer, not our own
// decoder) and returns what it read.
#pragma once

#include <map>
#include <string>
#include <vector>

// Keys: "defect", "header" ("Name: value" as Python reads it, each header
// in order), "tree" (the content type of every part, depth first), "from",
// "to", "cc", "bcc", "subject", "date", "message-id", "body", "body-type",
// "body-charset" (the text a reader shows, plain preferred), and per other
// leaf part "part" (type TAB file name), "part-charset", "part-cte",
// "part-data" (decoded bytes); from a mailto: in List-Unsubscribe,
// "unsubscribe-to" and "unsubscribe-subject" (percent-decoded).
struct PythonReading {
  std::multimap<std::string, std::string> items;  // key -> value, in order per key
  std::vector<std::string> All(const std::string& key) const;
  std::string One(const std::string& key) const;  // first or ""
};

// Fails the current test (ADD_FAILURE) when python3 cannot run.
PythonReading ReadWithPython(const std::string& message_text);
