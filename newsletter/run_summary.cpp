/*
 * Turns a RunSummary into text for the user: StatusText gives one status line, and SummaryText
 * gives a report of each kind of missed address with at most kListedAddresses lines per kind.
 * NeedsSummary decides whether that report is shown. Every count goes through Grouped.
 */
#include "newsletter/run_summary.h"

#include <vector>

namespace newsletter {

namespace {

// Plural(1, "address", "addresses") gives "1 address"; Plural(1234, ...) gives "1,234 addresses".
std::string Plural(long long n, const std::string& one, const std::string& many) {
  return Grouped(n) + " " + (n == 1 ? one : many);
}

// The addresses of one kind, each on a line of its own with its reason.
void List(std::string& out, const std::vector<RunSummary::Refusal>& items) {
  // With 53 items, 50 lines are written, then "  ... and 3 more".
  for (size_t i = 0; i < items.size() && i < kListedAddresses; ++i) {
    out += "  " + items[i].address;
    if (!items[i].reply.empty()) out += ": " + items[i].reply;
    out += "\n";
  }
  if (items.size() > kListedAddresses) out += "  ... and " + Grouped(static_cast<long long>(items.size() - kListedAddresses)) + " more\n";
}

}  // namespace

std::string Grouped(long long number) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before digit i when the digits left from i are a multiple of three. For
    // "1234567", i = 1 leaves 6 and i = 4 leaves 3, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return number < 0 ? "-" + out : out;
}

std::string StatusText(const RunSummary& s) {
  std::string out = "Sent to " + Plural(s.delivered, "subscriber", "subscribers");
  if (!s.refused.empty()) out += ", " + Grouped(static_cast<long long>(s.refused.size())) + " refused";
  if (!s.not_delivered.empty()) out += ", " + Grouped(static_cast<long long>(s.not_delivered.size())) + " not delivered";
  if (!s.unconfirmed.empty()) out += ", " + Grouped(static_cast<long long>(s.unconfirmed.size())) + " unconfirmed";
  if (s.not_tried > 0) out += ", " + Grouped(s.not_tried) + " not tried";
  return out;
}

std::string WaitNote(const std::string& when, const std::string& why) {
  return why.empty() ? "The next message goes at " + when : "Trying again at " + when + " (" + why + ")";
}

bool NeedsSummary(const RunSummary& s) {
  // without_address is not checked, so skipped entries alone never bring up the summary.
  return !s.refused.empty() || !s.not_delivered.empty() || !s.unconfirmed.empty() || s.not_tried > 0;
}

std::string SummaryText(const RunSummary& s) {
  std::string out = "Sent to " + Grouped(s.delivered) + " of " + Plural(s.subscribers, "subscriber", "subscribers") + ".\n";
  // A stopped run is reported as stopped even when failure also holds text.
  if (s.stopped)
    out += "The run was stopped.\n";
  else if (!s.failure.empty())
    out += "The run ended early: " + s.failure + "\n";
  if (!s.refused.empty()) {
    out += "\n" + Plural(static_cast<long long>(s.refused.size()), "address", "addresses") +
           " refused by the server (not tried again):\n";
    List(out, s.refused);
  }
  if (!s.not_delivered.empty()) {
    out += "\n" + Plural(static_cast<long long>(s.not_delivered.size()), "address", "addresses") +
           " still refused for now after every attempt:\n";
    List(out, s.not_delivered);
  }
  if (!s.unconfirmed.empty()) {
    out += "\n" + Plural(static_cast<long long>(s.unconfirmed.size()), "address", "addresses") +
           " may have got it: the connection ended before the server confirmed, so it was not sent again:\n";
    // Unconfirmed addresses carry no reply, so each gets an empty one and List prints the address
    // alone.
    std::vector<RunSummary::Refusal> items;
    for (const auto& a : s.unconfirmed) items.push_back({a, ""});
    List(out, items);
  }
  if (s.not_tried > 0) out += "\n" + Plural(s.not_tried, "subscriber was", "subscribers were") + " not tried.\n";
  if (s.without_address > 0)
    out += "\n" + Plural(s.without_address, "entry", "entries") + " without an e-mail address skipped.\n";
  return out;
}

}  // namespace newsletter
