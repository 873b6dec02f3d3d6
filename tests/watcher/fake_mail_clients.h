// Stand-ins for the mail connections that play a scripted mailbox and reply
// server inside the process, firing the same events in the same order as
// the real clients, so the window's cycle can be tested step by step.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "watcher/mail_clients.h"

namespace watcher::testing {

// A scripted mailbox. Tests fill mails, whole and the failure fields, run the window's cycle, then
// read the counters and lists to see what it asked for.
class TFakeMailbox : public TRequestMailbox {
 public:
  std::vector<TRequestMail> mails;
  // The whole text of mails[i], for those fetched whole.
  std::map<int, std::string> whole;
  // Indexes passed to RetrieveMessage, in call order, whether or not they were found.
  std::vector<int> retrieved;
  // Set: ReadRequests fails with this text; with error_event the client's
  // error event reports it first, as for numbered errors.
  std::string fail_text;
  bool error_event = true;
  // Runs while the mailbox is being read (a user pressing a button then).
  std::function<void()> during_read;

  // One counter per call: hangups counts only Hangup, and disconnects only Disconnect.
  int reads = 0, cancels = 0, disconnects = 0, applies = 0, hangups = 0;
  std::vector<int> marks;
  std::vector<int> deleted;
  std::string server, user;
  int timeout = -1;
  transport::TSecurity security = transport::secNone;
  std::vector<std::string> trusted;

  void SetServer(const std::string& s) override { server = s; }
  std::string Server() const override { return server; }
  void SetTimeOut(int seconds) override { timeout = seconds; }
  void SetUserName(const std::string& u) override { user = u; }
  void SetPassword(const std::string&) override {}
  void SetSecurity(transport::TSecurity s, const std::vector<std::string>& t) override { security = s, trusted = t; }

  // Runs in this order: OnOpen, connected, during_read, then the cancel and failure checks. A
  // Cancel from during_read is reported before fail_text. Marks from the previous read are
  // dropped, and read_ keeps this read's mails for ApplyMarks.
  std::vector<TRequestMail> ReadRequests() override {
    ++reads;
    canceled_ = false;
    marks.clear();
    if (OnOpen) OnOpen();
    connected_ = true;
    if (during_read) during_read();
    if (canceled_) Raise("Operation has been canceled", true);
    if (!fail_text.empty()) Raise(fail_text, error_event);
    read_ = mails;
    return read_;
  }
  std::string RetrieveMessage(int index) override {
    retrieved.push_back(index);
    const auto it = whole.find(index);
    // An index missing from whole fails the way a server error would.
    if (it == whole.end()) throw platform::Exception("-ERR no such message");
    return it->second;
  }
  void MarkForDelete(int index) override { marks.push_back(index); }
  // Only counts the call when read_ is empty, that is, when no read has succeeded or the last
  // successful one found nothing. Otherwise each marked index is deleted once, in ascending order,
  // with OnDeleting first, and then the connection closes.
  void ApplyMarks() override {
    ++applies;
    if (read_.empty()) return;
    for (int j : std::set<int>(marks.begin(), marks.end())) {
      if (OnDeleting) OnDeleting(j);
      deleted.push_back(j);
    }
    Close();
  }
  void Disconnect() override {
    ++disconnects;
    Close();
  }
  void Hangup() override {
    ++hangups;
    Close();
  }
  bool Connected() const override { return connected_; }
  void Cancel() override {
    ++cancels;
    canceled_ = true;
    Close();
  }

 private:
  // OnClosing fires only when a connection actually closes, so Cancel followed by Disconnect
  // reports a single closing.
  void Close() {
    if (!connected_) return;
    if (OnClosing) OnClosing();
    connected_ = false;
  }
  // Fires the error event first when asked, so a test sees the event before the exception, as with
  // numbered errors.
  [[noreturn]] void Raise(std::string text, bool event) {
    if (event && OnError) OnError(text);
    throw platform::Exception(text);
  }
  bool canceled_ = false;
  bool connected_ = false;
  std::vector<TRequestMail> read_;
};

class TFakeReplySender : public TReplySender {
 public:
  // Sent delivers the reply. ErrorEvent fails through OnError before sending starts. Rejected
  // reports the address through OnAddressRejected, then closes. Refused closes without the
  // rejection event.
  enum class Outcome { Sent, ErrorEvent, Rejected, Refused };
  Outcome outcome = Outcome::Sent;
  std::function<void()> during_send;
  std::vector<TReply> sent;
  std::string server, user, password;
  transport::TSecurity security = transport::secNone;
  std::vector<std::string> trusted;

  void SetServer(const std::string& s) override { server = s; }
  std::string Server() const override { return server; }
  void SetSecurity(transport::TSecurity s, const std::vector<std::string>& t) override { security = s, trusted = t; }
  void SetLogin(const std::string& u, const std::string& p) override { user = u, password = p; }
  // Events follow a real send: OnOpen; then OnSending unless the connection fails; then OnMailSent
  // only on success; and OnClosed on every path that reached OnSending.
  void Send(const TReply& reply) override {
    if (OnOpen) OnOpen();
    if (during_send) during_send();
    if (outcome == Outcome::ErrorEvent) {
      std::string msg = "[10061] Connection refused";
      if (OnError) OnError(msg);
      throw platform::Exception(msg);
    }
    if (OnSending) OnSending();
    if (outcome == Outcome::Rejected) {
      // The handler's proceed answer is ignored, so a rejection always fails the send.
      bool proceed = false;
      if (OnAddressRejected) OnAddressRejected(reply.address, "550 no such user", proceed);
      if (OnClosed) OnClosed();
      throw platform::Exception("550 no such user");
    }
    if (outcome == Outcome::Refused) {
      if (OnClosed) OnClosed();
      throw platform::Exception("554 go away");
    }
    sent.push_back(reply);
    if (OnMailSent) OnMailSent();
    if (OnClosed) OnClosed();
  }
};

}  // namespace watcher::testing
