// Real mail servers on loopback for interoperability tests.
//
// SmtpSink runs aiosmtpd (python3-aiosmtpd) with its Mailbox handler on a
// free high port of 127.0.0.1; every delivery lands in a maildir and is read
// back with its envelope (X-MailFrom, X-RcptTo headers added by the server):
//
//   testsupport::SmtpSink sink;                 // throws when it cannot start
//   smtp.Server = sink.address();               // "127.0.0.1:<port>"
//   ... send ...
//   auto mails = sink.WaitForDeliveries(1);     // waits up to 5 s
//   EXPECT_EQ(mails[0].mail_from, "a@example.org");
//   EXPECT_EQ(mails[0].rcpt_to, (std::vector<std::string>{"b@example.org"}));
//   mails[0].message   // the stored message without the X-MailFrom, X-RcptTo and
//                      // X-Peer headers, line ends as CR LF
//
// With SmtpSinkOptions it serves TLS (STARTTLS required, or TLS from the
// first byte) with the given certificate and asks for a login; Logins()
// then lists every login attempt that reached it, passwords included:
//
//   testsupport::SmtpSink sink({.tls = SmtpSinkOptions::Tls::StartTls,
//                               .cert = c.cert, .key = c.key, .user = "ann", .password = "pw"});
//   sink.Logins()   // {"PLAIN ann pw"}
//
// Pop3Mailbox runs Dovecot (dovecot-pop3d) as a POP3 server on a free high
// port with one mailbox (user "tester", password "secret") that the test
// fills before the client logs in:
//
//   testsupport::Pop3Mailbox box;               // throws when it cannot start
//   box.AddMessage("Subject: one\r\nFrom: a@b\r\n\r\nbody\r\n");
//   pop.Server = box.address(); pop.UserName = box.user(); pop.Password = box.password();
//   ... run the client ...
//   box.Messages()   // what the mailbox holds now, in the order added
//
// Given a certificate (Pop3Mailbox({.cert = c.cert, .key = c.key})) it
// requires TLS: STLS on port(), TLS from the first byte on tls_port(), and
// no login in plain text.
//
// StrictPostfix runs a private Postfix (package postfix) on a free high port
// of 127.0.0.1, set up as a strict receiving server: HELO required and
// refused unless it is a fully qualified name or an address literal
// (reject_invalid_helo_hostname, reject_non_fqdn_helo_hostname, refused at
// once rather than at RCPT), lines ending in a bare LF refused, at most 100
// recipients per message. Every recipient in example.org gets its own copy
// in one maildir; nothing leaves the machine (default_transport = error).
// Its configuration, queue, data and mail all live in a temporary folder;
// it needs root, as Postfix does.
//
//   testsupport::StrictPostfix postfix;         // throws when it cannot start
//   smtp.Server = postfix.address();
//   auto mails = postfix.WaitForDeliveries(3);  // one per recipient
//   mails[0].recipient, mails[0].mail_from, mails[0].message
//   postfix.Log()                                // why it refused something
//
// Run as root, Dovecot keeps its own service users and the mailbox belongs to
// uid 65534 (its login processes refuse root); run as another user, all of
// it runs as that user.
//
// Both servers stop (by their process id) when the object is destroyed. A
// server that cannot start throws std::runtime_error with its log, so the
// test fails rather than skips.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testsupport {

// A started child process, stopped with SIGTERM (then SIGKILL) on destruction.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Starts argv[0] with its output into log_path.
  void Start(const std::vector<std::string>& argv, const std::string& log_path);
  bool Running();
  void Stop();
  // The process has been waited for elsewhere: nothing left to stop.
  void Forget();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Runs a command to its end with its output into log_path; its exit status
// (-1 when it could not run).
int RunToEnd(const std::vector<std::string>& argv, const std::string& log_path);
// A port on 127.0.0.1 that was free a moment ago (from the high range).
uint16_t FreeLoopbackPort();
// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForPort(uint16_t port, int timeout_ms, ChildProcess* process = nullptr);

struct SmtpSinkOptions {
  enum class Tls { None, StartTls, Implicit };
  Tls tls = Tls::None;
  std::string cert = {}, key = {};  // PEM files, for TLS
  std::string user = {}, password = {};  // a login is required when user is set
  // A difficult server (see smtp_peer.py): 550 for these addresses; 452
  // after this many recipients of a transaction; 421 to the first RCPT TO
  // of the nth transaction; hanging up at the first RCPT TO of the nth.
  // Each happens once, counted from 1 over all connections; 0 or empty is
  // none.
  std::vector<std::string> refuse = {};
  int max_recipients = 0;
  int close_on_transaction = 0;
  int drop_on_transaction = 0;
  bool record_arrivals = false;  // for Arrivals()
};

class SmtpSink {
 public:
  SmtpSink() : SmtpSink(SmtpSinkOptions{}) {}
  explicit SmtpSink(const SmtpSinkOptions& options);
  ~SmtpSink();

  struct Delivery {
    std::string mail_from;
    std::vector<std::string> rcpt_to;
    std::string message;  // stored message without the envelope headers, CR LF line ends
    std::string raw;      // the file as the server wrote it
  };

  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Deliveries so far, oldest first.
  std::vector<Delivery> Deliveries() const;
  // Waits up to timeout_ms until at least count deliveries exist.
  std::vector<Delivery> WaitForDeliveries(size_t count, int timeout_ms = 5000) const;
  // Login attempts that reached the server, "MECHANISM user password" each.
  std::vector<std::string> Logins() const;
  // With record_arrivals: when each MAIL FROM arrived, in seconds since the
  // epoch, oldest first.
  std::vector<double> Arrivals() const;

 private:
  TempDir dir_;
  ChildProcess process_;
  uint16_t port_ = 0;
};

class StrictPostfix {
 public:
  StrictPostfix();
  ~StrictPostfix();

  struct Delivery {
    std::string recipient;  // the envelope recipient of this copy (Delivered-To)
    std::string mail_from;  // the envelope sender (Return-Path, without brackets)
    std::string message;    // as the client sent it: without the lines Postfix put on top, CR LF line ends
    std::string raw;        // the file as Postfix wrote it
  };

  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Copies delivered so far, ordered by recipient, then by arrival.
  std::vector<Delivery> Deliveries() const;
  // Waits up to timeout_ms until at least count copies exist.
  std::vector<Delivery> WaitForDeliveries(size_t count, int timeout_ms = 10000) const;
  // What the server has logged so far.
  std::string Log() const;

 private:
  TempDir dir_;
  ChildProcess process_;
  uint16_t port_ = 0;
};

// TlsFront puts TLS in front of another server on loopback (a scripted
// one): it takes TLS connections with the given certificate on its own port
// and relays the plain bytes to target, both ways, so a transcript runs over
// TLS unchanged (tests/support/tls_front.py).
//
//   testsupport::TlsFront front(scripted.port(), cert.cert, cert.key);
//   client.Security = transport::secTLS; client.Server = front.address();
class TlsFront {
 public:
  TlsFront(uint16_t target, const std::string& cert, const std::string& key);
  ~TlsFront();
  uint16_t port() const { return port_; }
  // By host name, so the certificate's name is checked as a user's would be.
  std::string address() const { return "localhost:" + std::to_string(port_); }

 private:
  TempDir dir_;
  ChildProcess process_;
  uint16_t port_ = 0;
};

struct Pop3Options {
  std::string cert, key;  // PEM files; TLS is required when given
};

class Pop3Mailbox {
 public:
  Pop3Mailbox() : Pop3Mailbox(Pop3Options{}) {}
  explicit Pop3Mailbox(const Pop3Options& options);
  ~Pop3Mailbox();

  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // POP3 with TLS from the first byte; 0 without a certificate.
  uint16_t tls_port() const { return tls_port_; }
  std::string user() const { return "tester"; }
  std::string password() const { return "secret"; }

  // Adds a message (bytes as stored; use CR LF or LF line ends) to the
  // mailbox. Messages are numbered by the server in the order added.
  void AddMessage(const std::string& bytes);
  // The messages the mailbox holds now, in the order they were added.
  std::vector<std::string> Messages() const;

 private:
  std::string maildir() const;
  TempDir dir_;
  ChildProcess process_;
  uint16_t port_ = 0, tls_port_ = 0;
  unsigned uid_ = 0, gid_ = 0;  // owner of the mailbox
  int added_ = 0;
};

}  // namespace testsupport
