// The program's mailer. Until the SMTP client is part of the build, sending
// reports that it is unavailable instead of pretending to succeed.
#include "newsletter/mailer.h"

namespace newsletter {

std::shared_ptr<Mailer> MakeSmtpMailer() { return nullptr; }

}  // namespace newsletter
