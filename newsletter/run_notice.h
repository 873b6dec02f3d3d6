// The desktop notice at the end of a send run, for a user who looks at
// another window meanwhile (ui/notices.h).
#pragma once

#include <QString>

class QWidget;

namespace newsletter {

// "Newsletter sent to 1,234 subscribers" (the user's number format).
QString SentNoticeText(int subscribers);
// "Newsletter not sent: <why>".
QString FailedNoticeText(const QString& why);

// Shows the notice for a run that sent to subscribers, or failed with why
// (sent false), unless the user was watching the run.
void NotifyRunEnd(bool watched, bool sent, int subscribers, const QString& why);

}  // namespace newsletter
