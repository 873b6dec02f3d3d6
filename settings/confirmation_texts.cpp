/*
 * Builds the default confirmation mail from one fixed body, using unsubscribe to choose the
 * requested action and what ignoring the mail means.
 */
#include "settings/confirmation_texts.h"

namespace settings {

std::string DefaultConfirmationText(bool unsubscribe) {
  const std::string what = unsubscribe ? "unsubscribe this address from" : "subscribe this address to";
  // Both phrases end just before "expires", so each variant reads as one sentence about the
  // request lapsing.
  const std::string otherwise = unsubscribe ? "you stay subscribed, and the request" : "nothing happens, and the request";
  return "Someone, probably you, asked to " + what +
         " our mailing list.\r\n"
         "\r\n"
         "To confirm, reply to this message without changing its subject (it holds\r\n"
         "the code that confirms the request); what you write in the reply does not\r\n"
         "matter.\r\n"
         "\r\n"
         "If you did not ask for this, ignore this message: " +
         otherwise + " expires after a few days.\r\n";
}

}  // namespace settings
