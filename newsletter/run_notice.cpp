/*
 * Builds the end-of-run notice texts and shows the notice only when the user was not watching. The
 * summary form starts from the locale-formatted delivered count, then adds StatusText's own parts
 * from its first ", " on.
 */
#include "newsletter/run_notice.h"

#include <QLocale>

#include "newsletter/run_summary.h"
#include "ui/notices.h"

namespace newsletter {

QString SentNoticeText(int subscribers) {
  return QString("Newsletter sent to %1 subscriber%2").arg(QLocale().toString(subscribers), subscribers == 1 ? "" : "s");
}

QString FailedNoticeText(const QString& why) { return "Newsletter not sent: " + why; }

QString SentNoticeText(const RunSummary& summary) {
  // The status line's counts after the first, which the notice words itself.
  const std::string status = StatusText(summary);
  // "Sent to 1,234 subscribers, 3 refused" leaves ", 3 refused" to append.
  const size_t rest = status.find(", ");
  return SentNoticeText(summary.delivered) +
         (rest == std::string::npos ? QString() : QString::fromStdString(status.substr(rest)));
}

void NotifyRunEnd(bool watched, bool sent, const QString& sent_text, const QString& why) {
  if (!watched) ui::Notify({"Penwright", sent ? sent_text : FailedNoticeText(why), !sent});
}

}  // namespace newsletter
