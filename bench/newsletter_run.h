// Workload 3: a newsletter to a big list through a discard SMTP server, sent
// the way penwright's send run does it (newsletter::SendRun over TmsSMTP),
// grouped or as one message with every subscriber as a blind copy.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct NewsletterRun {
  std::string server;       // "127.0.0.1:port"
  bool grouped = false;
  int subscribers = 10000;
  size_t body_size = 50000;  // bytes of newsletter text
};

struct NewsletterResult {
  int recipients = 0;
  int messages = 0;
  double wall_s = 0, cpu_s = 0;
  // Longest message (connect to QUIT in groups; DATA to its reply when one
  // message goes to all) and how many took over 40 ms: a delayed
  // acknowledgement waiting on a small segment costs 40 ms each time.
  double longest_ms = 0;
  int over_40ms = 0;
};

std::vector<std::string> SubscriberAddresses(int count);
// The newsletter text in lines (ASCII, about size bytes with line ends).
std::vector<std::string> NewsletterLines(size_t size);
// The message as the encoder writes it, for the peer to send unchanged.
std::string EncodedNewsletter(size_t size);

// Runs the whole send; failures raise as in the program.
NewsletterResult SendNewsletter(const NewsletterRun& run);

// One line of JSON with the result.
std::string ToJson(const NewsletterResult& r);

}  // namespace bench
