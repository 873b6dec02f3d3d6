// What the user is told when a send run is over: one line for the status
// bar, and the summary with the addresses that did not get the newsletter
// and the server's words for each.
#pragma once

#include <string>

#include "newsletter/send_run.h"

namespace newsletter {

// "Sent to 1,234 subscribers, 3 refused, 2 not tried"; parts that are zero
// are left out.
std::string StatusText(const RunSummary& summary);

// Whether anybody missed the newsletter, so the summary is worth showing.
bool NeedsSummary(const RunSummary& summary);

// What a run waits for, told while it waits: "The next message goes at
// 10:32:05" for the pace, "Trying again at 10:32:05 (<why>)" after an
// attempt the server put off.
std::string WaitNote(const std::string& when, const std::string& why);

// The summary: counts, then each refused, not delivered and unconfirmed
// address with the server's reply (at most kListedAddresses of each kind).
std::string SummaryText(const RunSummary& summary);
inline constexpr size_t kListedAddresses = 50;

// 1234567 as "1,234,567".
std::string Grouped(long long number);

}  // namespace newsletter
