// TmsRemotePOP: the mailbox client of the watcher. One cycle:
//
//   pop.Connect();                 // USER, PASS, STAT
//   pop.KeepConnection = true;
//   pop.UpdateInfo();              // LIST n and TOP n 1 for every message
//   ... read pop.Info.Items(i).Headers, pop.MarkForDelete(i) ...
//   pop.ApplyMarks();              // LIST/TOP again, then DELE, per mark; QUIT
//   pop.Disconnect();              // does nothing when already closed
//
// Only header lines are ever read; the body is never transferred. With
// many messages waiting (8 or more) UpdateInfo asks CAPA first, and a server
// that announces PIPELINING gets the LIST and TOP commands 32 messages at a
// time in one write, their answers read in order; otherwise, and for fewer
// messages, each command waits for its answer as always.
#pragma once

#include <memory>

#include "transport/custom_pop.h"
#include "transport/remote_info.h"

namespace transport {

class TmsRemotePOP : public TmsCustomPOP {
 public:
  TmsRemoteInfo Info;
  // The most header text (plus a little per message) Info may hold: a
  // server that claims a huge message count and answers every LIST and TOP
  // cannot make it grow without end. Beyond it UpdateInfo fails and closes.
  int64_t MaxInfoSize = int64_t{64} << 20;
  // When false, UpdateInfo logs out when it is done.
  bool KeepConnection = false;
  TNotifyEvent OnUpdatingInfo, OnInfoUpdated;
  TNotifyEvent OnTransferringData, OnDataTransfered;
  TmsNumNotifyEvent OnNextInfoUpdated;

  // Rebuilds Info from the server (connecting first when needed).
  void UpdateInfo();
  // platform::EListError for an index outside Info.
  void MarkForDelete(int index);
  // Deletes the marked messages, each checked again first, and disconnects.
  // Does nothing at all when Info is empty.
  void ApplyMarks();
  // Size from LIST and header lines from TOP for message index + 1.
  void GetMessageInfo(int index, TmsRemoteInfoItem& item);
  // RETR of message index + 1: appends the whole message to text, as it
  // was stored (dot-stuffing undone, without the terminating line). Only
  // over an open connection; a refusal raises EServerError with the
  // server's line. An answer beyond MaxMultiLineSize fails and closes.
  void RetrieveMessage(int index, platform::TStream& text);

 protected:
  // The answers to "LIST n" and "TOP n 1", read into the entry; a negative
  // one raises EServerError with the server's line.
  void ReadListAnswer(TmsRemoteInfoItem& item);
  void ReadTopAnswer(TmsRemoteInfoItem& item);
  // CAPA: whether the server takes commands before their answers are read.
  bool ServerPipelines();
  // Reads and drops the answers still due in a pipelined window after a
  // refusal (the TOP of the refused LIST when top_pending, then LIST and TOP
  // of messages first..end-1); closes when that fails. LastReply keeps the
  // refusal.
  void SkipAnswers(bool top_pending, int first, int end) noexcept;
  // Adds the entry within MaxInfoSize and reports it.
  void AddInfo(std::unique_ptr<TmsRemoteInfoItem> entry, int64_t& held);
  // Reads the message's information once more before it is deleted, so a
  // message that is gone or renumbered fails there instead.
  virtual void VerifyMessage(int index);
};

}  // namespace transport
