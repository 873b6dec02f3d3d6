// The send run without its windows: which settings apply, what is appended to
// the newsletter, and who receives which message.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace newsletter {

struct SendOptions {
  bool grouped = false;        // one message per five subscribers
  bool use_signature = false;  // append the list's signature.txt
};

// "Grouped" of the Options key, replaced by the list's own "Grouped" when the
// list has one; "Use Signature" of the list. Neither key is created.
SendOptions ReadSendOptions(const std::string& list_name);

// The lines of the list's signature.txt when use is set and the file exists,
// else none. EInOutError when the file exists but cannot be read.
std::vector<std::string> SignatureLines(const std::string& data_folder, const std::string& list_name, bool use);

// The four unsubscribe lines appended to a newsletter.
std::vector<std::string> FooterLines(const std::string& watched_address, const std::string& keyword);

// The addresses of one message: To, then the blind copies.
struct Envelope {
  std::string to;
  std::vector<std::string> bcc;
  bool operator==(const Envelope&) const = default;
};

// What the run needs from the message and the SMTP client.
class MailDelivery {
 public:
  virtual ~MailDelivery() = default;
  virtual void SetEnvelope(const Envelope& envelope) = 0;
  virtual void Connect() = 0;
  virtual void Send() = 0;       // disconnects when done, also on failure
  // Sends over the connection the previous message used (connecting when
  // there is none, or anew when the server has closed it) and keeps it open
  // for the next; a failure ends the connection.
  virtual void SendNext() = 0;
  virtual void Disconnect() = 0;
};

// Walks a private copy of the subscriber entries.
class SendRun {
 public:
  static constexpr int kGroupSize = 5;

  explicit SendRun(std::vector<std::string> entries);

  int Total() const { return total_; }
  int Taken() const { return taken_; }
  // How many messages a grouped run sends (at least one attempt).
  int GroupCount() const;

  // The next group (up to five entries), To the return address as a single
  // message goes, with every entry of the group that contains "@" as a
  // blind copy: no subscriber sees another's address. Raises
  // platform::EListError when no entry is left.
  Envelope NextGroup(const std::string& return_address);

  // One message To the return address, every entry with "@" as BCC.
  Envelope Single(const std::string& return_address) const;

  // Sends group after group over one connection until the entries are used
  // up (an empty list fails at once), then disconnects; after each message
  // reports taken and total. The first failure propagates: later groups are
  // not tried.
  void RunGrouped(MailDelivery& delivery, const std::string& return_address,
                  const std::function<void(int taken, int total)>& sent);
  void RunSingle(MailDelivery& delivery, const std::string& return_address);

  // Called after each transaction with the subscriber entries it settled,
  // as the entries were given; a failure it raises ends the run.
  void SetServedHook(std::function<void(const std::vector<std::string>& entries)> hook);

 private:
  std::vector<std::string> working_;
  size_t next_ = 0;  // entries before next_ have been taken
  int total_ = 0;
  int taken_ = 0;
  std::function<void(const std::vector<std::string>&)> served_;
};

}  // namespace newsletter
