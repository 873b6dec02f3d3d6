/*
 * Times the newsletter send workload. SendNewsletter builds a TimedDelivery, which owns the
 * message and a TmsSMTP client, and hands it to newsletter::SendRun, which calls back into
 * SetEnvelope, Connect, Send, SendNext, Deliver and Disconnect. Timed steps go through Note, which
 * keeps the longest duration and a count of those over 40 ms in the shared NewsletterResult. In
 * single mode the data is timed from the first progress report to the mail-sent callback. In
 * grouped mode, Send is timed from Connect and Deliver from its own start. SendNext is timed in
 * either mode.
 */
#include "newsletter_run.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "bench_data.h"
#include "mail/message.h"
#include "newsletter/send_run.h"
#include "platform/streams.h"
#include "platform/string_list.h"
#include "transport/smtp.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// User plus system CPU time of the whole process, in seconds.
double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

const char* const kSender = "list@example.org";

// The recipients stay empty here; SetEnvelope or EncodedNewsletter fills them in.
void FillNewsletter(mail::TmsMessage& m, size_t size) {
  // As penwright's mailer sets up its message.
  m.SetContentType("text/plain");
  m.SetReturnReceipt(false);
  m.Sender().SetName("The Newsletter");
  m.Sender().SetAddress(kSender);
  m.SetSubject("Issue 42");
  platform::TStringList body;
  for (const auto& l : NewsletterLines(size)) body.Add(l);
  m.SetBody(body);
}

// The program's mailer, reduced to what the run needs, with timing.
class TimedDelivery : public newsletter::MailDelivery {
 public:
  // Only a reference to result is kept, so the result must outlive the delivery, as it does in
  // SendNewsletter.
  TimedDelivery(const NewsletterRun& run, NewsletterResult& result) : result_(result) {
    FillNewsletter(message_, run.body_size);
    smtp_.SetWinsockLoaded(true);
    smtp_.SetTimeOut(120);
    smtp_.Server = run.server;
    smtp_.MailMessage = &message_;
    if (!run.grouped) {
      // One message to everybody: the time that counts for stalls is that of
      // the message text, from its first chunk to the server's answer.
      smtp_.OnProgress = [this](transport::TagSocket*, int perc, int) {
        // data_started_ is never reset, so only the first nonzero progress report over the
        // object's lifetime sets data_start_.
        if (perc > 0 && !data_started_) {
          data_started_ = true;
          data_start_ = Clock::now();
        }
      };
      smtp_.OnMailSent = [this](transport::TagSocket*) { Note(Clock::now() - data_start_); };
    }
    grouped_ = run.grouped;
  }
  // Clears the client's pointer to the message in the destructor body, before either member is
  // destroyed.
  ~TimedDelivery() override { smtp_.MailMessage = nullptr; }

  // Both lists are cleared so each envelope replaces the previous one. One To plus, say, 49 blind
  // copies adds 50 recipients.
  void SetEnvelope(const newsletter::Envelope& envelope) override {
    message_.BCC().Clear();
    message_.Recipients().Clear();
    message_.Recipients().AddAddress(envelope.to, "");
    for (const auto& b : envelope.bcc) message_.BCC().AddAddress(b, "");
    result_.recipients += 1 + static_cast<int>(envelope.bcc.size());
  }
  void Connect() override {
    start_ = Clock::now();
    smtp_.Connect();
  }
  void Send() override {
    smtp_.Send();
    ++result_.messages;
    // In grouped mode the time runs from Connect, so it includes the connection and greeting.
    if (grouped_) Note(Clock::now() - start_);
  }
  void SendNext() override {
    const auto start = Clock::now();
    smtp_.SetReuseBody(true);  // as the program's mailer does over a run
    smtp_.SendNext();
    ++result_.messages;
    Note(Clock::now() - start);
  }
  // As the program's mailer delivers a run's messages; the single message
  // is timed by its data alone (above).
  newsletter::TransactionReport Deliver() override {
    newsletter::TransactionReport report;
    const auto start = Clock::now();
    smtp_.SetReuseBody(true);
    smtp_.PartialDelivery = true;
    // A failure is caught and reported instead of raised, and then the message is not counted.
    try {
      smtp_.SendNext();
      ++result_.messages;
      if (grouped_) Note(Clock::now() - start);
    } catch (const std::exception& e) {
      report.end = newsletter::TransactionReport::End::Failed;
      report.failure = e.what();
    }
    // Recipients are read even after a failure. One counts as Delivered only if the transaction
    // was delivered and its code divided by 100 is 2: 250 gives Delivered, while 550, or 250 in an
    // undelivered transaction, gives Refused.
    const auto& record = smtp_.LastTransaction();
    for (const auto& r : record.recipients)
      report.recipients.push_back({r.address,
                                   record.delivered && r.code / 100 == 2 ? newsletter::Fate::Delivered
                                                                         : newsletter::Fate::Refused,
                                   r.reply});
    return report;
  }
  void Disconnect() override {
    smtp_.SetReuseBody(false);
    smtp_.Disconnect();
  }

 private:
  // A step of 41.3 ms counts in over_40ms, while exactly 40.0 ms does not.
  void Note(Clock::duration d) {
    const double ms = Ms(d);
    if (ms > result_.longest_ms) result_.longest_ms = ms;
    if (ms > 40.0) ++result_.over_40ms;
  }

  NewsletterResult& result_;
  mail::TmsMessage message_;
  transport::TmsSMTP smtp_;
  bool grouped_ = false;
  bool data_started_ = false;
  Clock::time_point start_, data_start_;
};

}  // namespace

// The numbers are zero-padded to five digits, so a count of 100000 gives reader00000 through
// reader99999, all the same length.
std::vector<std::string> SubscriberAddresses(int count) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  char buf[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "reader%05d@example.org", i);
    out.emplace_back(buf);
  }
  return out;
}

// Bytes of 128 and up become 'e' so the text is ASCII. Lines are split at CR LF with the line ends
// dropped. A last line cut without CR LF is kept, and text ending exactly on CR LF adds no empty
// line.
std::vector<std::string> NewsletterLines(size_t size) {
  std::string text = TextData(size);
  for (auto& c : text)
    if (static_cast<unsigned char>(c) >= 128) c = 'e';
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string EncodedNewsletter(size_t size) {
  mail::TmsMessage m;
  FillNewsletter(m, size);
  // A single recipient gives the encoded message an addressee.
  m.Recipients().AddAddress("reader00000@example.org", "");
  platform::TMemoryStream out;
  m.EncodeToStream(out);
  return out.DataString();
}

NewsletterResult SendNewsletter(const NewsletterRun& run) {
  NewsletterResult result;
  TimedDelivery delivery(run, result);
  newsletter::SendRun send(SubscriberAddresses(run.subscribers));
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  const newsletter::RunSummary summary =
      send.Run(delivery, run.grouped ? newsletter::SendMode::Grouped : newsletter::SendMode::Single, kSender);
  // A failed run raises with the summary's text, and the timings are left unset.
  if (!summary.failure.empty()) throw std::runtime_error(summary.failure);
  result.wall_s = Ms(Clock::now() - t0) / 1000.0;
  result.cpu_s = CpuSeconds() - cpu0;
  return result;
}

// The rate is guarded against zero wall time, and snprintf truncates anything beyond 512 bytes.
std::string ToJson(const NewsletterResult& r) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "{\"recipients\": %d, \"messages\": %d, \"wall_s\": %.4f, \"cpu_s\": %.4f, "
                "\"rcpt_per_s\": %.1f, \"longest_ms\": %.2f, \"over_40ms\": %d}",
                r.recipients, r.messages, r.wall_s, r.cpu_s, r.wall_s > 0 ? r.recipients / r.wall_s : 0.0,
                r.longest_ms, r.over_40ms);
  return buf;
}

}  // namespace bench
