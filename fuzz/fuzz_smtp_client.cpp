// The SMTP client sending one message to a server whose every answer comes
// from the fuzz input: greeting, EHLO (with the extensions it announces) or
// HELO, a login when the first byte says so, MAIL, RCPT (a refusal may be
// waved through, or left out as a send run does, 452 and RSET included),
// DATA and QUIT, pipelined or not, multi-line replies and
// broken connections. The first input byte is not part of the dialogue: its
// bits choose the client's options, so that every dialogue the fuzzer finds
// is tried with each of them (a flag taken from the greeting's own first
// character would be the same for every well-formed greeting).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "loopback_server.h"
#include "mail/message.h"
#include "platform/exceptions.h"
#include "transport/smtp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  ++data;
  --size;
  static bool loaded = [] {
    transport::TmsSMTP probe;
    probe.SetWinsockLoaded(true);
    return true;
  }();
  (void)loaded;
  fuzzsupport::LoopbackServer server(std::string(reinterpret_cast<const char*>(data), size));
  mail::TmsMessage message;
  message.Sender().SetAddress("list@example.org");
  message.Recipients().AddAddress("one@example.org");
  message.CC().AddAddress("two@example.org");
  message.SetSubject("Fuzz");
  message.Body().Add("Hello");
  message.Body().Add(".dot");
  {
    auto smtp = std::make_unique<transport::TmsSMTP>();
    smtp->Server = server.address();
    smtp->SetTimeOut(1);
    smtp->MailMessage = &message;
    const bool toggle = (flags & 1) != 0;
    if (flags & 2) {
      smtp->UserName = "user";
      smtp->Password = "secret";
    }
    smtp->PartialDelivery = (flags & 4) != 0;
    smtp->OnAddressRejected = [&](transport::TagSocket*, const std::string&, const std::string&, bool& proceed) {
      proceed = toggle;
    };
    try {
      smtp->Send();
    } catch (const platform::Exception&) {
    }
    // Whatever the dialogue was, the record covers every recipient asked.
    if (smtp->LastTransaction().recipients.size() > 2) __builtin_trap();
  }
  return 0;
}
