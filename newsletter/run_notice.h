// The desktop notice at the end of a send run, for a user who looks at
// another window meanwhile (ui/notices.h).
#pragma once

#include <QString>

#include "newsletter/send_run.h"

class QWidget;

namespace newsletter {

// "Newsletter sent to 1,234 subscribers" (the user's number format).
QString SentNoticeText(int subscribers);
// The same for a finished run, with what missed it: "Newsletter sent to
// 1,234 subscribers, 3 refused".
QString SentNoticeText(const RunSummary& summary);
// "Newsletter not sent: <why>".
QString FailedNoticeText(const QString& why);

// Shows the notice for a run that ended: sent_text when it sent, else why
// it failed; nothing when the user was watching the run.
void NotifyRunEnd(bool watched, bool sent, const QString& sent_text, const QString& why);

}  // namespace newsletter
