// Attaches data held in memory, as a message built in a test needs it.
#pragma once

#include <memory>
#include <string>

#include "mail/attachments.h"
#include "mail/message.h"

namespace mail_test {

// type empty: the type the file name gives.
inline void AddAttachment(mail::TmsCustomMessage& m, const std::string& name, const std::string& data,
                          const std::string& type = "") {
  auto item = std::make_unique<mail::TmsAttItem>();
  item->SetFileName(name);
  if (!type.empty()) item->SetContentType(type);
  item->Data().WriteString(data);
  m.Attachments().Add(std::move(item));
}

}  // namespace mail_test
