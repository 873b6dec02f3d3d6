#include "transport/remote_pop.h"

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "transport/errors.h"

namespace transport {
namespace {

// What an entry of Info costs beyond its header text, roughly.
constexpr int64_t kInfoItemOverhead = 128;

int NumberOrZero(const std::string& text) {
  try {
    return platform::StrToInt(text);
  } catch (const platform::EConvertError&) {
    return 0;
  }
}

}  // namespace

void TmsRemotePOP::GetMessageInfo(int index, TmsRemoteInfoItem& item) {
  const std::string n = std::to_string(index + 1);
  Command("LIST " + n, true);
  const std::string rest = LastReply.size() > 4 ? LastReply.substr(4) : std::string();
  const auto space = rest.find(' ');
  item.Size = NumberOrZero(space == std::string::npos ? rest : rest.substr(space + 1));
  Command("TOP " + n + " 1", true);
  platform::TMemoryStream answer;
  ReadMultiLine(answer, -1);
  item.Headers.SetText(answer.DataString());
  mail::CutHeaderBlock(item.Headers);
}

void TmsRemotePOP::UpdateInfo() {
  Connect();
  if (OnUpdatingInfo) OnUpdatingInfo(this);
  Info.Clear();
  int64_t held = 0;
  for (int index = 0; index < MessageCount; ++index) {
    auto entry = std::make_unique<TmsRemoteInfoItem>();
    GetMessageInfo(index, *entry);
    held += kInfoItemOverhead;
    for (const auto& line : entry->Headers.Items()) held += static_cast<int64_t>(line.size());
    if (held > MaxInfoSize) {
      Info.Clear();
      RaiseSocketError(kErrAnswerTooLarge, true);
    }
    Info.Add(std::move(entry));
    if (OnNextInfoUpdated) OnNextInfoUpdated(this, Info.Count() - 1);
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
