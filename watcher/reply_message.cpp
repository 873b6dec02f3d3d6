/*
 * Fills the one reused reply message from a TReply: the body first, then the header lines,
 * recipient, sender and subject.
 */
#include "watcher/reply_message.h"

#include "platform/files.h"
#include "platform/string_list.h"

namespace watcher {

void PrepareReply(mail::TmsMessage& message, const TReply& reply) {
  platform::TStringList body;
  // The default body is used only when the file is absent; with no default, a missing file goes to
  // LoadFromFile.
  if (reply.default_body && !platform::FileExists(reply.file)) {
    body.SetText(*reply.default_body);
  } else {
    body.LoadFromFile(platform::NativePath(reply.file));
  }
  message.SetBody(body);
  // The message is reused: the last reply's header lines go.
  platform::TStringList headers;
  for (const std::string& line : reply.headers) headers.Add(line);
  message.SetHeaders(headers);
  message.Recipients().AddAddress(reply.address, "");
  message.Sender().SetAddress(reply.sender_address);
  message.Sender().SetName(reply.sender_name);
  message.SetSubject(reply.subject);
}

}  // namespace watcher
