#include "support/mail_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// Dovecot's login processes will not serve root's mail: the test mailbox
// belongs to the unprivileged "nobody".
constexpr unsigned kMailUid = 65534;
constexpr unsigned kMailGid = 65534;

// Any exception from ReadFile becomes an empty string, so a log, logins or arrivals file that does
// not exist yet reads as empty instead of failing the caller.
std::string Slurp(const std::string& path) {
  try {
    return ReadFile(path);
  } catch (...) {
    return "";
  }
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Message text with every line end made CR LF.
std::string CrLf(const std::string& text) {
  std::string out;
  // Reserves one extra byte per 16 as a guess at how many line ends gain a CR.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A lone CR and a CR LF pair each become a single CR LF; skipping the LF after a CR keeps a
    // pair from doubling. For example, "a\rb\r\nc\n" becomes "a\r\nb\r\nc\r\n".
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Files of a maildir (new/ and cur/), sorted by name.
std::vector<fs::path> MaildirFiles(const std::string& maildir) {
  std::vector<fs::path> files;
  for (const char* sub : {"new", "cur"}) {
    // With the error_code overload, a missing new/ or cur/ folder yields no entries instead of
    // throwing.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(maildir + "/" + sub, ec))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Sorting by file name gives a fixed base order. Callers that re-sort by time use stable_sort,
  // so files with equal times stay in name order.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return files;
}

}  // namespace

void ChildProcess::Start(const std::vector<std::string>& argv, const std::string& log_path) {
  std::vector<char*> args;
  // The pointers point into argv's strings, so argv must outlive the execv. They are built before
  // the fork, so the child only opens files, duplicates descriptors and execs.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork for " + argv[0]);
  // In the child: if execv fails, exit status 127 is what the parent sees, and RunToEnd returns
  // it.
  if (pid == 0) {
    // The log is truncated on each start, and both stdout and stderr go into it. If it cannot be
    // opened, the child keeps the parent's outputs.
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    // stdin comes from /dev/null, so a server that reads its input gets end of file at once
    // instead of waiting on the test's terminal.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  pid_ = pid;
}

// Clearing the id keeps Stop and the destructor from signalling a process that has already been
// reaped, whose id may since have been reused.
void ChildProcess::Forget() { pid_ = -1; }

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // A child that has ended is reaped here and the id is cleared, so a later Stop does nothing. Any
  // other result, including an error from waitpid, counts as still running.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Polls 300 times at 10 ms, about three seconds, for the process to exit after SIGTERM. After
  // that, SIGKILL and a blocking wait make sure the process is gone before Stop returns.
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    SleepMs(10);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int RunToEnd(const std::vector<std::string>& argv, const std::string& log_path) {
  ChildProcess child;
  child.Start(argv, log_path);
  int status = 0;
  // Blocks until the command exits. Forget then keeps the destructor from signalling the reaped
  // id. Death by a signal gives -1, and a failed exec gives 127.
  if (::waitpid(child.pid(), &status, 0) != child.pid()) return -1;
  child.Forget();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint16_t FreeLoopbackPort() {
  // Ask the system for a free port, but from a range away from the
  // ephemeral ports the clients' own connections use.
  std::random_device rd;
  // Seeded from random_device, so test processes running side by side are unlikely to try the same
  // ports in the same order.
  std::mt19937 rng(rd());
  std::uniform_int_distribution<int> pick(20000, 29999);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const uint16_t port = static_cast<uint16_t>(pick(rng));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    // A successful bind shows the port was free. The socket is closed right away, so another
    // process could take the port before the caller binds it.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    if (free) return port;
  }
  throw std::runtime_error("no free loopback port");
}

bool WaitForPort(uint16_t port, int timeout_ms, ChildProcess* process) {
  // Counts only the 50 ms sleeps, not the time connect itself takes, so 10000 ms allows up to 200
  // attempts.
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    if (up) {
      // A server that fails while it sets up may have listened for a moment.
      if (!process) return true;
      SleepMs(100);
      return process->Running();
    }
    // A server that exits before it listens ends the wait after one attempt, instead of after the
    // full timeout.
    if (process && !process->Running()) return false;
    SleepMs(50);
  }
  return false;
}

// ---------------------------------------------------------------- aiosmtpd

SmtpSink::SmtpSink(const SmtpSinkOptions& options) {
  port_ = FreeLoopbackPort();
  const std::string maildir = dir_ / "maildir";
  const std::string log = dir_ / "aiosmtpd.log";
  // Debian's module lives under the system interpreter; a python3 earlier
  // on PATH may lack it.
  const bool tempered = !options.refuse.empty() || options.max_recipients || options.close_on_transaction ||
                        options.drop_on_transaction || options.record_arrivals;
  if (options.tls == SmtpSinkOptions::Tls::None && options.user.empty() && !tempered) {
    process_.Start({"/usr/bin/python3", "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(port_),
                    "-c", "aiosmtpd.handlers.Mailbox", maildir},
                   log);
  } else {
    std::vector<std::string> argv{"/usr/bin/python3", PW_SUPPORT_DIR "/smtp_peer.py", "--port",
                                  std::to_string(port_), "--maildir", maildir};
    if (options.tls != SmtpSinkOptions::Tls::None) {
      const char* mode = options.tls == SmtpSinkOptions::Tls::StartTls ? "starttls" : "tls";
      argv.insert(argv.end(), {"--mode", mode, "--cert", options.cert, "--key", options.key});
    }
    if (!options.user.empty())
      argv.insert(argv.end(), {"--user", options.user, "--password", options.password, "--logins", dir_ / "logins"});
    // Each option becomes a flag pair. refuse adds one --refuse per address, and zero counts or
    // false leave their flag out.
    for (const auto& address : options.refuse) argv.insert(argv.end(), {"--refuse", address});
    if (options.max_recipients) argv.insert(argv.end(), {"--max-recipients", std::to_string(options.max_recipients)});
    if (options.close_on_transaction)
      argv.insert(argv.end(), {"--close-on-transaction", std::to_string(options.close_on_transaction)});
    if (options.drop_on_transaction)
      argv.insert(argv.end(), {"--drop-on-transaction", std::to_string(options.drop_on_transaction)});
    if (options.record_arrivals) argv.insert(argv.end(), {"--arrivals", dir_ / "arrivals"});
    process_.Start(argv, log);
  }
  // Up to 10 seconds to listen. On failure the log is attached to the exception so the test shows
  // why the server failed.
  if (!WaitForPort(port_, 10000, &process_)) {
    process_.Stop();
    throw std::runtime_error("aiosmtpd did not start on port " + std::to_string(port_) + ":\n" + Slurp(log));
  }
}

SmtpSink::~SmtpSink() { process_.Stop(); }

std::vector<SmtpSink::Delivery> SmtpSink::Deliveries() const {
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (const auto& p : MaildirFiles(dir_ / "maildir")) files.emplace_back(fs::last_write_time(p), p);
  // Ordered by last write time. The stable sort keeps name order for files written at the same
  // time.
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Delivery> out;
  for (const auto& [time, path] : files) {
    Delivery d;
    d.raw = Slurp(path.string());
    const std::string text = CrLf(d.raw);
    // Take the envelope headers out of the header block.
    const auto header_end = text.find("\r\n\r\n");
    // The header block ends at the first blank line and includes the CR LF of its last line.
    // Without a blank line the whole text counts as headers and the message has no body part.
    const std::string headers = text.substr(0, header_end == std::string::npos ? text.size() : header_end + 2);
    std::string kept;
    size_t pos = 0;
    bool skipping = false;
    while (pos < headers.size()) {
      auto eol = headers.find("\r\n", pos);
      if (eol == std::string::npos) eol = headers.size();
      const std::string line = headers.substr(pos, eol - pos);
      pos = eol + 2;
      // A continuation line keeps the skipping state of the header it continues, so a folded
      // X-RcptTo is dropped whole.
      const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
      if (!continuation) {
        skipping = false;
        auto value_of = [&](const char* name) -> const char* {
          const size_t n = std::char_traits<char>::length(name);
          // The match is a case-insensitive prefix that includes the colon. The value is the rest
          // of the line, with leading spaces trimmed by the caller.
          if (line.size() >= n && strncasecmp(line.c_str(), name, n) == 0) return line.c_str() + n;
          return nullptr;
        };
        if (const char* v = value_of("X-MailFrom:")) {
          d.mail_from = std::string(v);
          d.mail_from.erase(0, d.mail_from.find_first_not_of(' '));
          skipping = true;
        } else if (const char* v2 = value_of("X-RcptTo:")) {
          std::string list(v2);
          size_t start = 0;
          // Splits on commas and trims spaces at both ends, dropping empty pieces: " a@x, b@y"
          // gives {"a@x", "b@y"}. The condition start <= size handles the last piece, after which
          // start becomes size + 1.
          while (start <= list.size()) {
            auto comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            std::string one = list.substr(start, comma - start);
            one.erase(0, one.find_first_not_of(' '));
            while (!one.empty() && one.back() == ' ') one.pop_back();
            if (!one.empty()) d.rcpt_to.push_back(one);
            start = comma + 1;
          }
          skipping = true;
        } else if (value_of("X-Peer:")) {
          skipping = true;
        }
      }
      if (!skipping) kept += line + "\r\n";
    }
    // The body part starts with the blank line's own CR LF. So "X-MailFrom: a\r\nSubject:
    // s\r\n\r\nbody" gives mail_from "a" and message "Subject: s\r\n\r\nbody".
    d.message = kept + (header_end == std::string::npos ? "" : text.substr(header_end + 2));
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<std::string> SmtpSink::Logins() const {
  std::vector<std::string> lines;
  const std::string text = Slurp(dir_ / "logins");
  size_t pos = 0;
  // Only lines ended by a newline are returned, so a line still being written is left out.
  for (size_t eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1)
    lines.push_back(text.substr(pos, eol - pos));
  return lines;
}

std::vector<double> SmtpSink::Arrivals() const {
  std::vector<double> times;
  const std::string text = Slurp(dir_ / "arrivals");
  size_t pos = 0;
  for (size_t eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1)
    times.push_back(std::stod(text.substr(pos, eol - pos)));
  return times;
}

std::vector<SmtpSink::Delivery> SmtpSink::WaitForDeliveries(size_t count, int timeout_ms) const {
  // Polls every 20 ms. At the timeout it returns whatever exists, which may be fewer than count,
  // so callers must check the size.
  for (int waited = 0;; waited += 20) {
    auto got = Deliveries();
    if (got.size() >= count || waited >= timeout_ms) return got;
    SleepMs(20);
  }
}

// ---------------------------------------------------------------- TLS front

TlsFront::TlsFront(uint16_t target, const std::string& cert, const std::string& key) {
  // Same start sequence as SmtpSink: free port, child with a log, a 10-second wait, then stop and
  // throw with the log on failure.
  port_ = FreeLoopbackPort();
  const std::string log = dir_ / "tls_front.log";
  process_.Start({"/usr/bin/python3", PW_SUPPORT_DIR "/tls_front.py", "--port", std::to_string(port_), "--target",
                  std::to_string(target), "--cert", cert, "--key", key},
                 log);
  if (!WaitForPort(port_, 10000, &process_)) {
    process_.Stop();
    throw std::runtime_error("the TLS front did not start on port " + std::to_string(port_) + ":\n" + Slurp(log));
  }
}

TlsFront::~TlsFront() { process_.Stop(); }

// ---------------------------------------------------------------- Postfix

namespace {

const char* const kPostfixCommand = "/usr/sbin/postfix";
const char* const kPostfixMaster = "/usr/lib/postfix/sbin/master";

// The services a receiving Postfix needs, none of them chrooted (the test
// folder holds no copy of the system files a chroot would need).
std::string PostfixMasterCf(uint16_t port) {
  return "127.0.0.1:" + std::to_string(port) + " inet n - n - - smtpd\n"
         "pickup    unix  n - n 60    1 pickup\n"
         "cleanup   unix  n - n -     0 cleanup\n"
         "qmgr      unix  n - n 300   1 qmgr\n"
         "rewrite   unix  - - n -     - trivial-rewrite\n"
         "bounce    unix  - - n -     0 bounce\n"
         "defer     unix  - - n -     0 bounce\n"
         "trace     unix  - - n -     0 bounce\n"
         "verify    unix  - - n -     1 verify\n"
         "flush     unix  n - n 1000? 0 flush\n"
         "proxymap  unix  - - n -     - proxymap\n"
         "showq     unix  n - n -     - showq\n"
         "error     unix  - - n -     - error\n"
         "retry     unix  - - n -     - error\n"
         "discard   unix  - - n -     - discard\n"
         "virtual   unix  - n n -     - virtual\n"
         "anvil     unix  - - n -     1 anvil\n"
         "scache    unix  - - n -     1 scache\n"
         "postlog   unix-dgram n - n - 1 postlogd\n";
}

// The value of a header line "Name: value" when the line has that name.
bool HeaderValue(const std::string& line, const char* name, std::string& value) {
  const size_t n = std::char_traits<char>::length(name);
  // The name must be followed directly by a colon, and line.size() <= n rejects a line that is
  // only the name. For example, "return-path: <a@b>" with "Return-Path" gives "<a@b>".
  if (line.size() <= n || strncasecmp(line.c_str(), name, n) != 0 || line[n] != ':') return false;
  value = line.substr(n + 1);
  value.erase(0, value.find_first_not_of(' '));
  return true;
}

}  // namespace

StrictPostfix::StrictPostfix() {
  if (::geteuid() != 0) throw std::runtime_error("a private Postfix needs root to start");
  const passwd* postfix_user = ::getpwnam("postfix");
  if (!postfix_user) throw std::runtime_error("Postfix is not installed (no user \"postfix\")");
  port_ = FreeLoopbackPort();
  // Postfix's own users must reach the queue and the mailbox in here.
  ::chmod(dir_.path().c_str(), 0755);
  const std::string etc = dir_ / "etc", queue = dir_ / "queue", data = dir_ / "data", mail = dir_ / "mail";
  for (const std::string& d : {etc, queue, data, mail}) fs::create_directories(d);
  // data goes to the postfix user and mail to uid 65534, the same ids that virtual_uid_maps and
  // virtual_gid_maps give the virtual delivery agent.
  if (::chown(data.c_str(), postfix_user->pw_uid, postfix_user->pw_gid) != 0 ||
      ::chown(mail.c_str(), kMailUid, kMailGid) != 0)
    throw std::runtime_error("cannot hand the Postfix folders to their users");
  // mydestination is empty and both transports are error, so only example.org recipients are
  // delivered, into mail/box/ through the static map. maillog_file sends the log to stdout, which
  // Start redirects into postfix.log.
  WriteFile(etc + "/main.cf",
            "compatibility_level = 3.6\n"
            "queue_directory = " + queue + "\n"
            "data_directory = " + data + "\n"
            "mail_owner = postfix\n"
            "setgid_group = postdrop\n"
            "myhostname = mx.penwright.test\n"
            "mydomain = penwright.test\n"
            "mydestination =\n"
            "inet_interfaces = loopback-only\n"
            "inet_protocols = ipv4\n"
            "mynetworks = 127.0.0.0/8\n"
            "relayhost =\n"
            "default_transport = error:nothing leaves this test server\n"
            "local_transport = error:no local delivery here\n"
            "alias_maps =\n"
            "alias_database =\n"
            "maillog_file = /dev/stdout\n"
            // The message is stored as the client sent it: no headers added
            // or rewritten for a client on loopback.
            "local_header_rewrite_clients =\n"
            "smtpd_helo_required = yes\n"
            "smtpd_helo_restrictions = reject_invalid_helo_hostname, reject_non_fqdn_helo_hostname\n"
            "smtpd_delay_reject = no\n"
            "smtpd_forbid_bare_newline = reject\n"
            "smtpd_forbid_bare_newline_exclusions =\n"
            "smtpd_recipient_limit = 100\n"
            "smtpd_relay_restrictions = permit_mynetworks, reject_unauth_destination\n"
            "virtual_mailbox_domains = example.org\n"
            "virtual_mailbox_base = " + mail + "\n"
            "virtual_mailbox_maps = static:box/\n"
            "virtual_uid_maps = static:" + std::to_string(kMailUid) + "\n"
            "virtual_gid_maps = static:" + std::to_string(kMailGid) + "\n"
            "virtual_minimum_uid = 1\n");
  WriteFile(etc + "/master.cf", PostfixMasterCf(port_));
  // "postfix check" makes the queue folders with their owners and modes.
  if (RunToEnd({kPostfixCommand, "-c", etc, "check"}, dir_ / "check.log") != 0)
    throw std::runtime_error("Postfix refused its configuration:\n" + Slurp(dir_ / "check.log"));
  // The master is run directly with -d so it stays in the foreground and pid_ is the master
  // itself. Stop then signals the process that owns the other services.
  process_.Start({kPostfixMaster, "-c", etc, "-d", "-s"}, dir_ / "postfix.log");
  if (!WaitForPort(port_, 10000, &process_)) {
    process_.Stop();
    throw std::runtime_error("Postfix did not start on port " + std::to_string(port_) + ":\n" + Log());
  }
}

StrictPostfix::~StrictPostfix() { process_.Stop(); }

std::string StrictPostfix::Log() const { return Slurp(dir_ / "postfix.log"); }

std::vector<StrictPostfix::Delivery> StrictPostfix::Deliveries() const {
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (const auto& p : MaildirFiles(dir_ / "mail/box")) files.emplace_back(fs::last_write_time(p), p);
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Delivery> out;
  for (const auto& [time, path] : files) {
    Delivery d;
    d.raw = Slurp(path.string());
    const std::string text = CrLf(d.raw);
    // Postfix puts Return-Path, X-Original-To, Delivered-To and its own
    // Received header (with its continuation lines) on top of the message.
    size_t pos = 0;
    bool in_received = false;
    // Skips Return-Path, Delivered-To and X-Original-To in any order, plus one Received header
    // with its continuation lines. At the first other line, pos stays at that line's start, so the
    // message begins there.
    for (size_t eol; (eol = text.find("\r\n", pos)) != std::string::npos; pos = eol + 2) {
      const std::string line = text.substr(pos, eol - pos);
      const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
      if (in_received) {
        if (continuation) continue;
        break;  // the message itself starts here
      }
      std::string value;
      if (HeaderValue(line, "Return-Path", value)) {
        // Strips the angle brackets: "<a@b>" gives "a@b", and the null sender "<>" gives "".
        d.mail_from = value.size() >= 2 && value.front() == '<' ? value.substr(1, value.size() - 2) : value;
      } else if (HeaderValue(line, "Delivered-To", value)) {
        d.recipient = value;
      } else if (HeaderValue(line, "Received", value)) {
        in_received = true;
      } else if (!HeaderValue(line, "X-Original-To", value)) {
        break;
      }
    }
    d.message = text.substr(pos);
    out.push_back(std::move(d));
  }
  // A stable sort by recipient keeps arrival order among copies for the same recipient.
  std::stable_sort(out.begin(), out.end(), [](const Delivery& a, const Delivery& b) { return a.recipient < b.recipient; });
  return out;
}

std::vector<StrictPostfix::Delivery> StrictPostfix::WaitForDeliveries(size_t count, int timeout_ms) const {
  // Polls every 50 ms with a 10-second default. Like SmtpSink's version, it can return fewer than
  // count.
  for (int waited = 0;; waited += 50) {
    auto got = Deliveries();
    if (got.size() >= count || waited >= timeout_ms) return got;
    SleepMs(50);
  }
}

// ---------------------------------------------------------------- Dovecot

std::string Pop3Mailbox::maildir() const { return dir_ / "home/Maildir"; }

Pop3Mailbox::Pop3Mailbox(const Pop3Options& options) {
  port_ = FreeLoopbackPort();
  const bool tls = !options.cert.empty();
  if (tls) {
    // Draws again until the two ports differ, since both listeners are in one configuration.
    do tls_port_ = FreeLoopbackPort();
    while (tls_port_ == port_);
  }
  // Run as root, the server keeps its own service users and the mailbox
  // goes to "nobody"; run as anyone else, every part of it runs as that user.
  const bool root = ::geteuid() == 0;
  // As root, the mailbox belongs to uid/gid 65534; otherwise it belongs to the current user,
  // matching own_users below.
  uid_ = root ? kMailUid : ::getuid();
  gid_ = root ? kMailGid : ::getgid();
  // The server's own users must reach the configuration, the user list and
  // the mailbox inside the test folder.
  ::chmod(dir_.path().c_str(), 0755);
  const std::string home = dir_ / "home";
  for (const std::string& d : {home, maildir(), maildir() + "/new", maildir() + "/cur", maildir() + "/tmp"}) {
    fs::create_directories(d);
    // Every mailbox folder, including new/, cur/ and tmp/, must belong to the mail user before the
    // server opens it.
    if (root && ::chown(d.c_str(), uid_, gid_) != 0)
      throw std::runtime_error("cannot give the test mailbox to uid 65534");
  }
  fs::create_directories(dir_ / "run");
  // The passwd-file line gives name, {PLAIN} password, uid, gid, an empty field, then home. The
  // user and password match user() and password().
  WriteFile(dir_ / "users", "tester:{PLAIN}secret:" + std::to_string(uid_) + ":" + std::to_string(gid_) + "::" +
                                home + "\n");
  ::chmod((dir_ / "users").c_str(), 0644);
  std::string own_users;
  // When not root, the server's internal and login users are the current user and group, so no
  // process needs to switch users.
  if (!root) {
    const passwd* me = ::getpwuid(::getuid());
    if (!me) throw std::runtime_error("Dovecot: the current user has no name");
    const group* my_group = ::getgrgid(::getgid());
    if (!my_group) throw std::runtime_error("Dovecot: the current group has no name");
    own_users = std::string("default_internal_user = ") + me->pw_name + "\n" +
                "default_login_user = " + me->pw_name + "\n" + "default_internal_group = " +
                my_group->gr_name + "\n";
  }
  const std::string conf = dir_ / "dovecot.conf";
  WriteFile(conf,
            "protocols = pop3\n"
            "listen = 127.0.0.1\n"
            "base_dir = " + (dir_ / "run") + "\n"
            "state_dir = " + (dir_ / "run") + "\n"
            "log_path = " + (dir_ / "dovecot.log") + "\n"
            + (tls ? "ssl = required\nssl_cert = <" + options.cert + "\nssl_key = <" + options.key +
                         "\ndisable_plaintext_auth = yes\n"
                   : std::string("ssl = no\ndisable_plaintext_auth = no\n")) +
            "auth_mechanisms = plain\n"
            // A refused login is answered at once, not after the usual pause.
            "auth_failure_delay = 0\n"
            "first_valid_uid = 1\n"
            "mail_location = maildir:~/Maildir\n" + own_users +
            "passdb {\n  driver = passwd-file\n  args = " + (dir_ / "users") + "\n}\n"
            "userdb {\n  driver = passwd-file\n  args = " + (dir_ / "users") + "\n}\n"
            "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    port = " + std::to_string(port_) +
            "\n  }\n" +
            (tls ? "  inet_listener pop3s {\n    port = " + std::to_string(tls_port_) + "\n    ssl = yes\n  }\n"
                 : std::string()) +
            "}\n"
            "service anvil {\n  chroot =\n}\n");
  ::chmod(conf.c_str(), 0644);
  const std::string out = dir_ / "dovecot.out";
  process_.Start({"/usr/sbin/dovecot", "-F", "-c", conf}, out);
  // With TLS, both listeners must answer, each with its own 10-second limit, before the
  // constructor returns.
  if (!WaitForPort(port_, 10000, &process_) || (tls_port_ != 0 && !WaitForPort(tls_port_, 10000, &process_))) {
    process_.Stop();
    throw std::runtime_error("Dovecot did not start on port " + std::to_string(port_) + ":\n" + Slurp(out) +
                             Slurp(dir_ / "dovecot.log"));
  }
}

Pop3Mailbox::~Pop3Mailbox() { process_.Stop(); }

void Pop3Mailbox::AddMessage(const std::string& bytes) {
  ++added_;
  // Names sort in the order added, and the server numbers messages by them.
  char name[64];
  // 1000000000 + added_ always has ten digits, so the names sort as numbers: the first is
  // "1000000001.M1P<pid>.pwtest", the second "1000000002...".
  std::snprintf(name, sizeof name, "%010d.M%dP%d.pwtest", 1000000000 + added_, added_,
                static_cast<int>(::getpid()));
  const std::string tmp = maildir() + "/tmp/" + name;
  // The file is written in tmp/ and then renamed into new/, so the server never sees a partly
  // written message. As root it is first given to the mailbox owner.
  WriteFile(tmp, bytes);
  if (::geteuid() == 0 && ::chown(tmp.c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot chown " + tmp);
  fs::rename(tmp, maildir() + "/new/" + name);
}

std::vector<std::string> Pop3Mailbox::Messages() const {
  std::vector<std::string> out;
  // Files come from both new/ and cur/, sorted by name, so messages the server has moved to cur/
  // still appear in the order added.
  for (const auto& p : MaildirFiles(maildir())) out.push_back(Slurp(p.string()));
  return out;
}

}  // namespace testsupport
