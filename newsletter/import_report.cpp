/*
 * Builds the text shown when an import into the selected list ends. It gives the number of added
 * addresses, those already present and every skipped TSkippedEntry, with singular or plural
 * wording chosen by count. Each skipped text is trimmed here before it is quoted.
 */
#include "newsletter/import_report.h"

#include "platform/text.h"

namespace newsletter {

std::string ImportReport(const std::string& list, int added, int already,
                         const std::vector<TSkippedEntry>& skipped) {
  // The count parameter is size_t so that skipped.size() fits without a cast. The int counts for
  // added and already are converted on the way in.
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string report = count(added, "address", "addresses") + " added to the list \"" + list + "\".";
  if (already > 0) report += "\n" + count(already, "address was", "addresses were") + " on the list already.";
  if (!skipped.empty()) {
    report += "\n\n" + count(skipped.size(), "entry is", "entries are") + " not an address and " +
              (skipped.size() == 1 ? "was" : "were") + " skipped:";
    for (const TSkippedEntry& s : skipped)
      report += "\nLine " + std::to_string(s.line) + ": \"" + platform::TrimBlanks(s.text) + "\": " + s.reason;
  }
  return report;
}

}  // namespace newsletter
