// Every kind of change the two programs make to a subscriber file, for the
// tables that must hold for each of them (atomic rewrite, lock, failures).
#pragma once

#include <functional>

#include "lists/subscriber_file.h"

namespace lists_test {

struct NamedEdit {
  const char* what;
  std::function<void(lists::TSubscriberFile&)> apply;
};

inline const NamedEdit kEveryEdit[] = {
    {"load", [](lists::TSubscriberFile& f) { f.Load(); }},
    {"store", [](lists::TSubscriberFile& f) { f.Store({"c@x.org"}); }},
    {"add", [](lists::TSubscriberFile& f) { f.Add("c@x.org"); }},
    {"append", [](lists::TSubscriberFile& f) { f.Append({"c@x.org"}); }},
    {"remove", [](lists::TSubscriberFile& f) { f.Remove("a@x.org"); }},
};

// A file every edit above rewrites: unsorted, and holding a@x.org.
inline const char* const kUnsorted = "b@x.org\r\na@x.org\r\n";

}  // namespace lists_test
