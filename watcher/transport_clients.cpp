// The program's mail connections. The POP3 and SMTP clients of the transport
// library are not part of the build yet; until they are, a cycle reports that
// the mailbox cannot be reached instead of polling.
#include "platform/exceptions.h"
#include "watcher/mail_clients.h"

namespace watcher {

namespace {

const char* const kUnavailable = "The mail clients are not part of this build";

class TUnavailableMailbox : public TRequestMailbox {
 public:
  void SetServer(const std::string& server) override { server_ = server; }
  std::string Server() const override { return server_; }
  void SetTimeOut(int) override {}
  void SetUserName(const std::string&) override {}
  void SetPassword(const std::string&) override {}
  std::vector<TRequestMail> ReadRequests() override {
    std::string msg = kUnavailable;
    if (OnError) OnError(msg);
    throw platform::Exception(msg);
  }
  void MarkForDelete(int) override {}
  void ApplyMarks() override {}
  void Disconnect() override {}
  void Cancel() override {}

 private:
  std::string server_;
};

class TUnavailableSender : public TReplySender {
 public:
  void SetServer(const std::string& server) override { server_ = server; }
  std::string Server() const override { return server_; }
  void Send(const TReply&) override { throw platform::Exception(kUnavailable); }

 private:
  std::string server_;
};

}  // namespace

std::unique_ptr<TRequestMailbox> MakePopMailbox() { return std::make_unique<TUnavailableMailbox>(); }
std::unique_ptr<TReplySender> MakeSmtpReplySender() { return std::make_unique<TUnavailableSender>(); }

}  // namespace watcher
