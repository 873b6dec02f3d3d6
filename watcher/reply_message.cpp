#include "watcher/reply_message.h"

#include "platform/files.h"
#include "platform/string_list.h"

namespace watcher {

void PrepareReply(mail::TmsMessage& message, const TReply& reply) {
  platform::TStringList body;
  body.LoadFromFile(platform::NativePath(reply.file));
  message.SetBody(body);
  message.Recipients().AddAddress(reply.address, "");
  message.Sender().SetAddress(reply.sender_address);
  message.Sender().SetName(reply.sender_name);
  message.SetSubject(reply.subject);
}

}  // namespace watcher
