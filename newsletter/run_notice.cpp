#include "newsletter/run_notice.h"

#include <QLocale>

#include "ui/notices.h"

namespace newsletter {

QString SentNoticeText(int subscribers) {
  return QString("Newsletter sent to %1 subscriber%2").arg(QLocale().toString(subscribers), subscribers == 1 ? "" : "s");
}

QString FailedNoticeText(const QString& why) { return "Newsletter not sent: " + why; }

void NotifyRunEnd(bool watched, bool sent, int subscribers, const QString& why) {
  if (!watched) ui::Notify({"Penwright", sent ? SentNoticeText(subscribers) : FailedNoticeText(why), !sent});
}

}  // namespace newsletter
