#include "transport/remote_pop.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "transport/errors.h"

namespace transport {
namespace {

// What an entry of Info costs beyond its header text, roughly.
constexpr int64_t kInfoItemOverhead = 128;
// A server that announces PIPELINING gets the LIST and TOP of this many
// messages in one write; their answers are read in order. Bounded so the
// answers waiting in the socket stay small while we still write.
constexpr int kTopWindow = 32;
// CAPA costs a round trip of its own; asked only where pipelining can save
// many, so the dialogue of a small mailbox stays the plain one.
constexpr int kAskCapabilitiesFrom = 8;

int NumberOrZero(const std::string& text) {
  try {
    return platform::StrToInt(text);
  } catch (const platform::EConvertError&) {
    return 0;
  }
}

}  // namespace

void TmsRemotePOP::ReadListAnswer(TmsRemoteInfoItem& item) {
  if (ReadLine(LastReply) != 1) throw EServerError(LastReply);
  const std::string rest = LastReply.size() > 4 ? LastReply.substr(4) : std::string();
  const auto space = rest.find(' ');
  item.Size = NumberOrZero(space == std::string::npos ? rest : rest.substr(space + 1));
}

void TmsRemotePOP::ReadTopAnswer(TmsRemoteInfoItem& item) {
  if (ReadLine(LastReply) != 1) throw EServerError(LastReply);
  platform::TMemoryStream answer;
  ReadMultiLine(answer, -1);
  item.Headers.SetText(answer.DataString());
  mail::CutHeaderBlock(item.Headers);
}

void TmsRemotePOP::GetMessageInfo(int index, TmsRemoteInfoItem& item) {
  const std::string n = std::to_string(index + 1);
  SendLine("LIST " + n);
  ReadListAnswer(item);
  SendLine("TOP " + n + " 1");
  ReadTopAnswer(item);
}

void TmsRemotePOP::RetrieveMessage(int index, platform::TStream& text) {
  SendLine("RETR " + std::to_string(index + 1));
  if (ReadLine(LastReply) != 1) throw EServerError(LastReply);
  platform::TMemoryStream answer;
  ReadMultiLine(answer, -1);
  const std::string data = answer.DataString();
  std::string message;
  message.reserve(data.size());
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    end = end == std::string::npos ? data.size() : end + 1;
    std::string_view line(data.data() + start, end - start);
    start = end;
    if (line == ".\r\n" || line == ".\n" || line == ".") break;
    if (!line.empty() && line[0] == '.') line.remove_prefix(1);
    message.append(line);
  }
  text.Write(message.data(), static_cast<int64_t>(message.size()));
}

bool TmsRemotePOP::ServerPipelines() {
  const auto keywords = Capabilities();
  return std::find(keywords.begin(), keywords.end(), "PIPELINING") != keywords.end();
}

void TmsRemotePOP::SkipAnswers(bool top_pending, int first, int end) noexcept {
  // A refusal inside a window leaves the answers to the rest of it on the
  // way; they are read and dropped so the next command meets its own. If
  // that fails too, the connection is of no further use.
  auto skip_top = [this] {
    if (ReadLine(LastReply) != 1) return;
    platform::TMemoryStream dropped;
    ReadMultiLine(dropped, -1);
  };
  const std::string refusal = LastReply;
  try {
    if (top_pending) skip_top();
    for (int index = first; index < end; ++index) {
      ReadLine(LastReply);
      skip_top();
    }
  } catch (...) {
    try {
      Close();
    } catch (...) {
    }
  }
  LastReply = refusal;
}

void TmsRemotePOP::AddInfo(std::unique_ptr<TmsRemoteInfoItem> entry, int64_t& held) {
  held += kInfoItemOverhead;
  for (const auto& line : entry->Headers.Items()) held += static_cast<int64_t>(line.size());
  if (held > MaxInfoSize) {
    Info.Clear();
    RaiseSocketError(kErrAnswerTooLarge, true);
  }
  Info.Add(std::move(entry));
  if (OnNextInfoUpdated) OnNextInfoUpdated(this, Info.Count() - 1);
}

void TmsRemotePOP::UpdateInfo() {
  Connect();
  if (OnUpdatingInfo) OnUpdatingInfo(this);
  Info.Clear();
  int64_t held = 0;
  const bool pipelined = MessageCount >= kAskCapabilitiesFrom && ServerPipelines();
  if (!pipelined) {
    for (int index = 0; index < MessageCount; ++index) {
      auto entry = std::make_unique<TmsRemoteInfoItem>();
      GetMessageInfo(index, *entry);
      AddInfo(std::move(entry), held);
    }
  } else {
    for (int first = 0; first < MessageCount; first += kTopWindow) {
      const int end = first + std::min(kTopWindow, MessageCount - first);
      std::vector<std::string> commands;
      for (int index = first; index < end; ++index) {
        const std::string n = std::to_string(index + 1);
        commands.push_back("LIST " + n);
        commands.push_back("TOP " + n + " 1");
      }
      SendLines(commands);
      for (int index = first; index < end; ++index) {
        auto entry = std::make_unique<TmsRemoteInfoItem>();
        bool list_done = false;
        try {
          ReadListAnswer(*entry);
          list_done = true;
          ReadTopAnswer(*entry);
        } catch (const EServerError&) {
          SkipAnswers(!list_done, index + 1, end);
          throw EServerError(LastReply);
        }
        AddInfo(std::move(entry), held);
      }
    }
  }
  if (!KeepConnection) Disconnect();
  if (OnInfoUpdated) OnInfoUpdated(this);
}

void TmsRemotePOP::MarkForDelete(int index) { Info.Items(index).MarkedForDelete = true; }

void TmsRemotePOP::VerifyMessage(int index) {
  TmsRemoteInfoItem scratch;
  GetMessageInfo(index, scratch);
}

void TmsRemotePOP::ApplyMarks() {
  if (Info.Count() == 0) return;
  Connect();
  if (OnTransferringData) OnTransferringData(this);
  for (int index = 0; index < Info.Count(); ++index) {
    if (!Info.Items(index).MarkedForDelete) continue;
    VerifyMessage(index);
    DeleteMessage(index);
  }
  if (OnDataTransfered) OnDataTransfered(this);
  Disconnect();
}

}  // namespace transport
