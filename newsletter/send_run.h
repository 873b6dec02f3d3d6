// The send run without its windows: which settings apply, what is appended to
// the newsletter, and who receives which message.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace newsletter {

// How a run addresses its messages.
enum class SendMode {
  Single,          // one message To the return address, every subscriber a blind copy
  Grouped,         // one such message per group of entries
  EachSubscriber,  // one message per subscriber, To that subscriber
};

struct SendOptions {
  bool grouped = false;          // one message per group of entries
  bool use_signature = false;    // append the list's signature.txt
  bool each_subscriber = false;  // one message per subscriber; wins over grouped
  int group_size = 5;            // entries per group
  int messages_per_minute = 0;   // 0: no limit

  SendMode Mode() const {
    return each_subscriber ? SendMode::EachSubscriber : grouped ? SendMode::Grouped : SendMode::Single;
  }
};

// "Grouped" of the Options key, replaced by the list's own "Grouped" when the
// list has one; the list's "Use Signature", "Each Subscriber", "Group Size"
// and "Messages Per Minute". No key or value is created. A group size below
// one or a rate below zero, or either not a number, raises platform::Exception
// naming the value.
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

// What became of one recipient of a transaction.
enum class Fate {
  Delivered,    // the server took the message for it
  Refused,      // refused for good (5xx): not tried again
  Deferred,     // refused for now (4xx), not asked, or the transaction broke off
  Unconfirmed,  // the message went out but its acceptance never came back
};

struct RecipientFate {
  std::string address;
  Fate fate = Fate::Deferred;
  std::string reply;  // the server's words, or what broke the transaction off
};

// One transaction as the delivery saw it.
struct TransactionReport {
  enum class End {
    Completed,  // the transaction ran its course (some may still be refused or deferred)
    Broken,     // broken off by something passing: 421, 4xx, a dropped connection, a time-out
    Failed,     // cannot go on: stopped by the user, login or sender refused, message refused...
  };
  std::vector<RecipientFate> recipients;  // every address of the envelope
  End end = End::Completed;
  std::string failure;          // what ended it, for Broken and Failed
  bool reached_server = false;  // the transaction got as far as its envelope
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
  // As SendNext, but a recipient the server refuses is left out and the
  // message goes to the others; raises nothing and says what became of each
  // address of the envelope.
  virtual TransactionReport Deliver() = 0;
  virtual void Disconnect() = 0;
};

// How the run retries what a server refused for now: the waits before the
// second, third... attempt of a message. An attempt that delivers to some
// of its recipients starts the count again.
struct RetryPolicy {
  std::vector<int> waits_ms = {10000, 30000, 90000};
};

// How a run went, for the status bar and the summary. Counts are of
// subscribers (distinct addresses); an address listed twice gets one copy.
struct RunSummary {
  struct Refusal {
    std::string address;
    std::string reply;
    bool operator==(const Refusal&) const = default;
  };
  int subscribers = 0;                 // distinct addresses of the run
  int delivered = 0;
  std::vector<Refusal> refused;        // refused for good
  std::vector<Refusal> not_delivered;  // still refused for now after every attempt
  std::vector<std::string> unconfirmed;  // may have it; not sent again
  int not_tried = 0;                   // the run ended before their turn
  int without_address = 0;             // entries without "@", never sent to
  int messages = 0;                    // transactions attempted
  bool stopped = false;                // the user pressed Stop
  std::string failure;                 // what ended the run early; empty when it ran to its end

  bool EndedEarly() const { return stopped || !failure.empty(); }
  // What ended it early: the failure, or "Stopped".
  std::string EndReason() const { return failure.empty() ? "Stopped" : failure; }
};

// Where a run stands, after each transaction.
struct RunProgress {
  int entries_done = 0;  // entries whose turn is over
  int entries = 0;
  int parts_done = 0;    // messages (groups) whose turn is over
  int parts = 0;
};

// Walks a private copy of the subscriber entries: which subscriber gets
// which message, what is tried again, and when the next message may go.
class SendRun {
 public:
  static constexpr int kGroupSize = 5;

  explicit SendRun(std::vector<std::string> entries);

  int Total() const { return total_; }
  // How many messages a grouped run of this size sends (at least one).
  int GroupCount(int group_size = kGroupSize) const;

  // The run's messages, in its mode, from the return address (trimmed).
  // Entries are taken in groups of group_size in the grouped mode: a group
  // goes To the return address with each of its entries that contains "@"
  // as a blind copy (trimmed), so no subscriber sees another's address. The
  // single message carries every subscriber as a blind copy; in the
  // per-subscriber mode each message goes To its subscriber alone. An
  // address is served once, in its first group; a group left with nobody
  // is no message.
  //
  // Every message goes over the delivery's one connection (Deliver), then
  // Disconnect. Refused recipients are recorded and the run goes on; the
  // ones refused for now go again in a further message, at once when the
  // last one served anybody (a server's recipient limit), else after the
  // retry policy's waits; after the last attempt they are recorded as not
  // delivered, and when the whole transaction kept breaking off the run
  // ends there. A run whose first connection fails ends at once, as does
  // a failure that will not pass (see TransactionReport::End) and Stop.
  // With a rate, the starts of two messages are at least 60000 / rate ms
  // apart. Raises platform::EListError, before anything is sent, when no
  // entry has an address.
  RunSummary Run(MailDelivery& delivery, SendMode mode, const std::string& return_address, int group_size = kGroupSize,
                 int messages_per_minute = 0);

  // Called after each transaction with the entries (as given) now settled:
  // delivered, refused for good, or unconfirmed (the end of data went out
  // and no answer came: the server may have taken it, so a resumed run must
  // not send it again).
  void SetServedHook(std::function<void(const std::vector<std::string>& entries)> hook);
  void SetProgressHook(std::function<void(const RunProgress&)> hook) { progress_hook_ = std::move(hook); }
  // Called when the run starts waiting: how long, and why ("" for the rate,
  // else what the server said of the attempt before); and with 0 when the
  // wait is over.
  void SetWaitHook(std::function<void(int ms, const std::string& why)> hook) { wait_hook_ = std::move(hook); }
  void SetRetryPolicy(RetryPolicy policy) { retry_ = std::move(policy); }
  // Replaces the wait between messages (the window's pumped sleep) with one
  // of the caller's; it returns early when Stop is called.
  void SetSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }
  // Ends a wait at once; no further message starts. Safe from the window's
  // events during a run (the wait pumps them).
  void Stop() { stop_ = true; }
  bool Stopping() const { return stop_; }
  // Between two messages: no operation of the delivery is under way.
  bool Waiting() const { return waiting_; }

 private:
  struct Recipient;
  struct Part;
  struct Walk;
  // Waits until ms have passed or Stop; false when stopped.
  bool Wait(int ms, const std::string& why);

  std::vector<std::string> working_;
  int total_ = 0;
  bool stop_ = false;
  bool waiting_ = false;
  RetryPolicy retry_;
  std::function<void(const std::vector<std::string>&)> served_hook_;
  std::function<void(const RunProgress&)> progress_hook_;
  std::function<void(int, const std::string&)> wait_hook_;
  std::function<void(int)> sleep_;
};

}  // namespace newsletter
