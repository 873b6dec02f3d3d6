/*
 * Assembles the message a list's subscribers get and hands it to a mailer or to a one-off
 * delivery. ComposeNewsletter builds a NewsletterContent from the editor's text, the signature,
 * the optional footer and the list headers. LoadContent then copies each part into a Mailer.
 * SendToReturnAddress runs a single connect, send and disconnect cycle aimed at the return
 * address.
 */
#include "newsletter/newsletter_content.h"

#include <QTextDocument>

#include "newsletter/list_headers.h"
#include "newsletter/mailer.h"
#include "newsletter/newsletter_html.h"
#include "newsletter/send_run.h"
#include "newsletter/window_settings.h"
#include "platform/text.h"

namespace newsletter {

NewsletterContent ComposeNewsletter(const QTextDocument& document, const std::vector<std::string>& body_lines,
                                    const std::string& subject, const std::vector<std::string>& attachments,
                                    const std::vector<std::string>& signature, const WindowSettings& settings,
                                    const std::string& list) {
  // The appended lines go into the message only: the editor keeps the text
  // as written, so a second run does not repeat them.
  std::vector<std::string> appended = signature;
  // The footer is added only when the list's settings ask for it, and it always follows the
  // signature lines.
  if (settings.footer_flag) {
    const auto footer = FooterLines(settings.watched_address, settings.unsubscribe_keyword);
    appended.insert(appended.end(), footer.begin(), footer.end());
  }
  NewsletterContent content;
  content.subject = platform::CutShortString(subject);
  content.body = body_lines;
  content.body.insert(content.body.end(), appended.begin(), appended.end());
  // A text without formatting stays plain text only, as it always went.
  if (HasFormatting(document)) content.html = NewsletterHtml(document, appended, content.subject);
  content.attachments = attachments;
  content.list_headers =
      ListHeaderLines(list, settings.sender_address, settings.watched_address, settings.unsubscribe_keyword);
  return content;
}

void LoadContent(Mailer& mailer, const NewsletterContent& content) {
  mailer.SetAttachments(content.attachments);
  mailer.SetBody(content.body);
  mailer.SetHtmlBody(content.html);
  mailer.SetSubject(content.subject);
  mailer.SetListHeaders(content.list_headers);
}

void SendToReturnAddress(MailDelivery& delivery, const std::string& return_address) {
  // The envelope is set before Connect, and the connection is closed again right after the single
  // Send.
  delivery.SetEnvelope(Envelope{platform::TrimBlanks(return_address), {}});
  delivery.Connect();
  delivery.Send();
  delivery.Disconnect();
}

}  // namespace newsletter
