// What a list's subscribers get of the newsletter being written: its text
// with the signature and the unsubscribe footer, the same in HTML when the
// text is formatted, its attachments and the list headers. The send run and
// the test send both take it from here, so a test shows exactly what the
// subscribers will get.
#pragma once

#include <string>
#include <vector>

class QTextDocument;

namespace newsletter {

class Mailer;
class MailDelivery;
struct WindowSettings;

struct NewsletterContent {
  std::string subject;                   // cut to 255 bytes
  std::vector<std::string> body;         // plain lines: the text, signature, footer
  std::string html;                      // the same formatted; empty for a text without formatting
  std::vector<std::string> attachments;  // paths, read when the mailer takes them
  std::vector<std::string> list_headers;
};

// The newsletter of list from the editor's document (its plain text is
// body_lines, as the documents give it), its subject and attachments, the
// signature lines (SignatureLines) and the selected list's settings (footer
// flag, keyword, watched and return addresses).
NewsletterContent ComposeNewsletter(const QTextDocument& document, const std::vector<std::string>& body_lines,
                                    const std::string& subject, const std::vector<std::string>& attachments,
                                    const std::vector<std::string>& signature, const WindowSettings& settings,
                                    const std::string& list);

// Gives the mailer the content: attachments (read now; EInOutError naming
// an unreadable one), body, HTML, subject and list headers.
void LoadContent(Mailer& mailer, const NewsletterContent& content);

// The test send's delivery: one message To the return address alone, over a
// connection of its own.
void SendToReturnAddress(MailDelivery& delivery, const std::string& return_address);

}  // namespace newsletter
