// The POP3 client of the watcher against a server whose every answer comes
// from the fuzz input: login, STAT, LIST and TOP per message, the header
// lines, then DELE of every message and QUIT. The first input byte is not
// part of the dialogue: when it says so, the client asks for STLS first, so
// the CAPA answer comes from the input too (and a handshake with whatever
// follows). A mailbox of eight or more messages brings CAPA and the
// pipelined LIST and TOP windows without it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "loopback_server.h"
#include "platform/exceptions.h"
#include "transport/remote_pop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  ++data;
  --size;
  static bool loaded = [] {
    transport::TmsRemotePOP probe;
    probe.SetWinsockLoaded(true);
    return true;
  }();
  (void)loaded;
  fuzzsupport::LoopbackServer server(std::string(reinterpret_cast<const char*>(data), size));
  {
    auto pop = std::make_unique<transport::TmsRemotePOP>();
    pop->Server = server.address();
    pop->UserName = "user";
    pop->Password = "secret";
    pop->SetTimeOut(1);
    pop->KeepConnection = true;
    if (flags & 2) pop->Security = transport::secStartTLS;
    try {
      pop->UpdateInfo();
      for (int i = 0; i < pop->Info.Count(); ++i) {
        mail::GetHeaderValue(pop->Info.Items(i).Headers, "Subject");
        pop->MarkForDelete(i);
      }
      pop->ApplyMarks();
    } catch (const platform::Exception&) {
    }
    try {
      pop->Disconnect();
    } catch (const platform::Exception&) {
    }
  }
  return 0;
}
