#include "transport/socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/exceptions.h"
#include "platform/pump.h"
#include "platform/winsock.h"
#include "transport/errors.h"
#include "transport/greeting_name.h"
#include "transport/host_lookup.h"

namespace transport {

using platform::Winsock;

namespace {

// Longest sleep between two pump calls inside a wait: short enough for the
// window to stay responsive, long enough that an idle wait costs nothing.
constexpr int kPollSliceMs = 10;
constexpr size_t kReceiveBlock = 16384;
constexpr int64_t kChunkSize = 2047;
constexpr size_t kChunksPerWrite = 16;
// Bytes of a multi-line answer that count as progress for its time limit.
constexpr int64_t kProgressBlock = 1024;

std::string HostPart(const std::string& server) { return server.substr(0, server.find(':')); }

int PortPart(const std::string& server) {
  auto colon = server.find(':');
  if (colon == std::string::npos) return 0;
  try {
    return platform::StrToInt(server.substr(colon + 1));
  } catch (const platform::EConvertError&) {
    return 0;
  }
}

}  // namespace

int RoundedPercent(int64_t part, int64_t whole) {
  if (whole <= 0) return 100;
  const int64_t num = part * 100;
  int64_t q = num / whole;
  const int64_t r2 = (num % whole) * 2;
  if (r2 > whole || (r2 == whole && (q % 2) != 0)) ++q;
  return static_cast<int>(q);
}

TagSocket::TagSocket() = default;

TagSocket::~TagSocket() {
  // No events from a dying component: its owner may be half gone.
  if (fd_ != -1) ::close(fd_);
  for (; startup_count_ > 0; --startup_count_) {
    try {
      Winsock().WSACleanup();
    } catch (...) {
      break;
    }
  }
}

bool TagSocket::WinsockLoaded() const { return Winsock().IsLoaded(); }

void TagSocket::SetWinsockLoaded(bool loaded) {
  if (loaded)
    Winsock().Load();
  else
    Winsock().Unload();
}

void TagSocket::ResetState() {
  canceled_ = false;
  counter_.ResetExpired();
  pending_.reset();
  error_flag_ = false;
  error_code_ = 0;
  connect_done_ = readable_ = writable_ = false;
}

int TagSocket::ReplyCode(const std::string& line) {
  if (line.size() < 3) return -1;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') return -1;
    code = code * 10 + (line[i] - '0');
  }
  return code;
}

void TagSocket::RaiseSocketError(int number, bool close_after) {
  if (number == 0) return;
  counter_.Stop();
  std::string text = TransportText(number);
  if (OnError) OnError(this, text);
  if (number == kWsaConnReset || close_after) Close();
  throw ESocketError(text);
}

void TagSocket::RaiseErrorText(const std::string& text, bool close) {
  counter_.Stop();
  std::string shown = text;
  if (OnError) OnError(this, shown);
  if (close) Close();
  throw ESocketError(shown);
}

void TagSocket::RaiseTimedOut() {
  counter_.Stop();
  const std::string text = TransportText(kErrTimedOut);
  std::string shown = text;
  if (OnError) OnError(this, shown);
  pending_.reset();
  Close();
  throw ETimedOutError(text);
}

void TagSocket::RaiseCanceled() {
  counter_.Stop();
  const std::string text = TransportText(kErrCanceled);
  std::string shown = text;
  if (OnError) OnError(this, shown);
  throw ECanceledError(text);
}

void TagSocket::Close() {
  if (fd_ == -1) return;
  if (OnClosing) OnClosing(this);
  if (tls_) {
    tls_->Shutdown();
    tls_.reset();
  }
  tls_wants_write_ = false;
  const int fd = fd_;
  fd_ = -1;
  rbuf_.clear();
  rbuf_scanned_ = 0;
  peer_closed_ = false;
  try {
    Winsock().closesocket(fd);
  } catch (const EWinsockDLLError&) {
    ::close(fd);  // the gate was shut meanwhile; the descriptor must not leak
  }
  if (OnClosed) OnClosed(this);
}

void TagSocket::Cancel() {
  canceled_ = true;
  if (OnCancel) OnCancel(this);
  pending_.reset();
  Close();
}

template <typename Ready>
void TagSocket::Wait(Await what, Ready ready) {
  for (;;) {
    platform::ProcessMessages();
    counter_.Poll();
    if (ready() || canceled_ || counter_.Expired() || error_flag_) return;
    const int slice = std::min(kPollSliceMs, counter_.MillisecondsToNextTick());
    if (fd_ == -1 || what == Await::Nothing) {
      ::poll(nullptr, 0, slice);
      continue;
    }
    pollfd p{fd_, static_cast<short>(what == Await::Readable ? POLLIN : POLLOUT), 0};
    if (::poll(&p, 1, slice) <= 0) continue;
    const bool trouble = (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    switch (what) {
      case Await::Readable:
        // A closed or failed connection is "readable": the receive that
        // follows reports what happened.
        if (p.revents & POLLIN || trouble) readable_ = true;
        break;
      case Await::Writable:
        if (p.revents & POLLOUT || trouble) writable_ = true;
        break;
      case Await::Connect: {
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
          error_flag_ = true;
          error_code_ = WsaFromErrno(err);
        } else if (p.revents & POLLOUT) {
          connect_done_ = true;
        }
        break;
      }
      case Await::Nothing:
        break;
    }
  }
}

bool TagSocket::WaitUntil(const std::function<bool()>& done, int max_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  for (;;) {
    platform::ProcessMessages();
    if (done()) return true;
    if (canceled_) RaiseCanceled();
    if (std::chrono::steady_clock::now() >= end) return false;
    ::poll(nullptr, 0, kPollSliceMs);
  }
}

std::string TagSocket::LocalAddressLiteral() const {
  if (fd_ == -1) return "";
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return "";
  return AddressLiteral(reinterpret_cast<const sockaddr*>(&local), length);
}

void TagSocket::ThrowIfEnded() {
  if (canceled_) RaiseCanceled();
  if (counter_.Expired()) RaiseTimedOut();
}

void TagSocket::Open() {
  if (OnOpen) OnOpen(this);
  // A new connection: the certificate shown is that of its server or none.
  peer_certificate_ = TPeerCertificate{};
  if (Server.empty()) RaiseSocketError(kErrServerRequired);
  if (Winsock().WSAStartup(0x0101) != 0) RaiseSocketError(kErrWinsockVersion);
  ++startup_count_;

  const std::string host = HostPart(Server);
  char name[512] = {};
  local_host_name_ = Winsock().gethostname(name, sizeof name) == -1 ? host : std::string(name);

  uint32_t address = Winsock().inet_addr(host.c_str());
  if (address == INADDR_NONE) {
    std::shared_ptr<HostLookupJob> job;
    try {
      job = StartHostLookup(host);
    } catch (const std::system_error&) {
      RaiseSocketError(10055);
    }
    pending_ = job;
    counter_.Start();
    Wait(Await::Nothing, [&] { return job->done.load(std::memory_order_acquire); });
    counter_.Stop();
    pending_.reset();
    if (job->done.load(std::memory_order_acquire) && job->error != 0) RaiseSocketError(job->error);
    if (counter_.Expired()) RaiseTimedOut();
    if (canceled_) RaiseCanceled();
    platform::ProcessMessages();
    remote_address_text_ = DottedAddress(job->address);
    address = Winsock().inet_addr(remote_address_text_.c_str());
    if (address == INADDR_NONE) RaiseSocketError(kErrResolveHost);
  } else {
    remote_address_text_ = DottedAddress(address);
  }
  remote_address_ = address;

  const int port = PortPart(Server) & 0xffff;
  if (port != 0) {
    remote_port_ = static_cast<uint16_t>(port);
  } else {
    const std::string service = PortService();
    if (service.empty()) RaiseSocketError(kErrServiceRequired);
    if (canceled_) RaiseCanceled();
    // The services database is a local file: no need to wait on it.
    const uint16_t service_port = LookupServicePort(service);
    remote_port_ = service_port != 0 ? service_port : FallbackPort();
  }

  // Opening again over an open socket must not leak the old descriptor.
  Close();
  const int fd = Winsock().socket(AF_INET, SOCK_STREAM, 0);
  if (fd == -1) RaiseSocketError(Winsock().WSAGetLastError());
  fd_ = fd;
  rbuf_.clear();
  rbuf_scanned_ = 0;
  peer_closed_ = false;
}

void TagSocket::ConnectToServer() {
  if (canceled_) RaiseCanceled();
  connect_done_ = false;
  counter_.Start();
  if (Winsock().connect(fd_, remote_address_, Winsock().htons(remote_port_)) == -1) {
    const int err = Winsock().WSAGetLastError();
    // A connection that cannot be made leaves a socket good for nothing.
    if (err != kWsaWouldBlock) RaiseSocketError(err, true);
  } else {
    connect_done_ = true;
  }
  Wait(Await::Connect, [&] { return connect_done_; });
  counter_.Stop();
  if (canceled_) RaiseCanceled();
  if (counter_.Expired()) RaiseTimedOut();
  // A refused or unreachable peer ends the wait at once with its error.
  if (error_flag_) RaiseSocketError(error_code_, true);
}

void TagSocket::WaitReadable() {
  // Decrypted bytes already inside the TLS channel are no event on the
  // socket: waiting for one would wait for the next record.
  if (tls_ && tls_->HasPending()) return;
  if (tls_ && tls_wants_write_) {
    writable_ = false;
    Wait(Await::Writable, [&] { return writable_; });
  } else {
    Wait(Await::Readable, [&] { return readable_; });
  }
  ThrowIfEnded();
  if (error_flag_) RaiseSocketError(error_code_);
  readable_ = false;
}

void TagSocket::WaitForTls(TTlsChannel::Step step) {
  if (step == TTlsChannel::Step::WantWrite) {
    writable_ = false;
    Wait(Await::Writable, [&] { return writable_; });
  } else {
    readable_ = false;
    Wait(Await::Readable, [&] { return readable_; });
  }
  ThrowIfEnded();
  if (error_flag_) RaiseSocketError(error_code_, true);
}

void TagSocket::RaiseTlsStepFailure(int number) {
  if (canceled_ || !tls_) RaiseCanceled();
  if (auto failure = tls_->TakeGateFailure()) std::rethrow_exception(failure);
  if (const int err = tls_->SocketError()) RaiseSocketError(err, true);
  // The connection can carry nothing more once the library gave up on it.
  RaiseErrorText(TransportText(number, {tls_->ErrorText()}));
}

void TagSocket::StartTls(const std::vector<std::string>& trusted, const std::string& ca_file) {
  if (!Connected()) RaiseSocketError(kErrNotConnected);
  peer_certificate_ = TPeerCertificate{};
  rbuf_.clear();
  rbuf_scanned_ = 0;
  auto channel = std::make_unique<TTlsChannel>();
  const std::string problem = channel->Setup(fd_, HostPart(Server), ca_file);
  if (!problem.empty()) RaiseErrorText(TransportText(kErrTlsSetup, {problem}));
  tls_ = std::move(channel);
  // One limit for the whole handshake: a server that drips it byte by
  // byte must not hold the caller longer than one that stays silent.
  counter_.Start();
  for (;;) {
    platform::ProcessMessages();
    ThrowIfEnded();
    const TTlsChannel::Step step = tls_->Handshake();
    if (step == TTlsChannel::Step::Done) break;
    // What the server showed of itself before it failed, if anything.
    if (step == TTlsChannel::Step::Closed || step == TTlsChannel::Step::Failed) peer_certificate_ = tls_->Certificate();
    if (step == TTlsChannel::Step::Closed) {
      if (auto failure = tls_->TakeGateFailure()) std::rethrow_exception(failure);
      RaiseErrorText(TransportText(kErrTlsClosedInHandshake));
    }
    if (step == TTlsChannel::Step::Failed) {
      // A reset in the middle of the handshake is the server hanging up.
      if (tls_->SocketError() == kWsaConnReset && !canceled_)
        RaiseErrorText(TransportText(kErrTlsClosedInHandshake));
      RaiseTlsStepFailure(kErrTlsFailed);
    }
    WaitForTls(step);
  }
  counter_.Stop();
  peer_certificate_ = tls_->Certificate();
  const std::string& failure = tls_->VerifyFailure();
  if (failure.empty() || IsTrustedFingerprint(peer_certificate_.Fingerprint, trusted)) return;
  std::string text = TransportText(kErrCertificateUntrusted, {failure, peer_certificate_.Fingerprint});
  if (OnError) OnError(this, text);
  Close();
  throw ECertificateError(text, peer_certificate_.Fingerprint);
}

bool TagSocket::InputPending() const {
  if (fd_ == -1) return false;
  if (!rbuf_.empty()) return true;
  // A hang-up or an error counts as much as bytes: the quiet is over.
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

bool TagSocket::Receive() {
  char block[kReceiveBlock];
  platform::ProcessMessages();
  if (tls_) {
    size_t got = 0;
    const TTlsChannel::Step step = tls_->Read(block, sizeof block, got);
    tls_wants_write_ = step == TTlsChannel::Step::WantWrite;
    switch (step) {
      case TTlsChannel::Step::Done:
        rbuf_.append(block, got);
        return true;
      case TTlsChannel::Step::Closed:
        peer_closed_ = true;
        return false;
      case TTlsChannel::Step::Failed:
        RaiseTlsStepFailure(kErrTlsFailed);
      default:
        return false;
    }
  }
  const ssize_t n = Winsock().recv(fd_, block, sizeof block);
  if (n > 0) {
    rbuf_.append(block, static_cast<size_t>(n));
    return true;
  }
  if (n == 0) {
    peer_closed_ = true;
  } else {
    const int err = Winsock().WSAGetLastError();
    if (err != kWsaWouldBlock && !canceled_) RaiseSocketError(err);
  }
  return false;
}

int TagSocket::ReadLine(std::string& line) {
  counter_.Start();
  const int code = ReadLineWithin(line, true);
  counter_.Stop();
  return code;
}

int TagSocket::ReadLineWithin(std::string& line, bool restart_on_first_sign) {
  line.clear();
  if (!Connected()) RaiseSocketError(kErrNotConnected);
  bool started_receiving = !restart_on_first_sign;
  for (;;) {
    const size_t lf = rbuf_.find('\n', rbuf_scanned_);
    if (lf != std::string::npos) {
      if (lf > MaxLineLength + 1) RaiseSocketError(kErrReplyLineTooLong, true);
      line.assign(rbuf_, 0, lf + 1);
      rbuf_.erase(0, lf + 1);
      rbuf_scanned_ = 0;
      break;
    }
    rbuf_scanned_ = rbuf_.size();
    if (rbuf_.size() > MaxLineLength + 1) RaiseSocketError(kErrReplyLineTooLong, true);
    // The server hung up before the line was complete: nothing more can
    // come, so say so now rather than wait for the time limit.
    if (peer_closed_) RaiseSocketError(kWsaConnReset);
    WaitReadable();
    if (!started_receiving) {
      // The limit counts once more from the first sign of the reply, not
      // from every byte, so a trickling server cannot hold the caller.
      started_receiving = true;
      counter_.Start();
    }
    Receive();
    ThrowIfEnded();
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return ReplyCode(line);
}

int TagSocket::ReadReply() {
  reply_lines_.clear();
  const int code = ReadLine(LastReply);
  reply_lines_.push_back(LastReply);
  if (code > 0 && LastReply.find('-') == 3) {
    int64_t total = static_cast<int64_t>(LastReply.size());
    // The continuation lines share one limit: restarting it per line would
    // let a server that drips an endless reply hold the caller for ever.
    counter_.Start();
    for (;;) {
      if (peer_closed_ && rbuf_.find('\n') == std::string::npos) break;
      const int next = ReadLineWithin(LastReply, false);
      reply_lines_.push_back(LastReply);
      if (next == code && LastReply.find(' ') == 3) break;
      total += static_cast<int64_t>(LastReply.size()) + 2;
      if (total > MaxMultiLineSize) RaiseSocketError(kErrAnswerTooLarge, true);
    }
    counter_.Stop();
  }
  return code;
}

void TagSocket::SendAll(const std::string& data, bool restart_on_progress) {
  size_t sent = 0;
  while (sent < data.size() && !canceled_ && !counter_.Expired()) {
    platform::ProcessMessages();
    counter_.Poll();
    if (canceled_ || counter_.Expired()) break;
    if (tls_) {
      size_t put = 0;
      const TTlsChannel::Step step = tls_->Write(data.data() + sent, data.size() - sent, put);
      if (step == TTlsChannel::Step::Done) {
        sent += put;
        if (restart_on_progress) counter_.Start();
        continue;
      }
      if (step == TTlsChannel::Step::Closed) RaiseSocketError(kWsaConnReset);
      if (step == TTlsChannel::Step::Failed) RaiseTlsStepFailure(kErrTlsFailed);
      if (step == TTlsChannel::Step::WantWrite) {
        writable_ = false;
        Wait(Await::Writable, [&] { return writable_; });
      } else {
        readable_ = false;
        Wait(Await::Readable, [&] { return readable_; });
      }
      continue;
    }
    const ssize_t n = Winsock().send(fd_, data.data() + sent, data.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      if (restart_on_progress) counter_.Start();
      continue;
    }
    if (n < 0) {
      const int err = Winsock().WSAGetLastError();
      if (canceled_) break;
      if (err != kWsaWouldBlock) RaiseSocketError(err);
    }
    writable_ = false;
    Wait(Await::Writable, [&] { return writable_; });
  }
}

void TagSocket::SendLine(const std::string& text) {
  if (!Connected()) RaiseSocketError(kErrNotConnected);
  if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    RaiseSocketError(kErrCommandLineBreak);
  counter_.Start();
  SendAll(text + "\r\n", false);
  counter_.Stop();
  ThrowIfEnded();
}

void TagSocket::SendLines(const std::vector<std::string>& lines) {
  if (!Connected()) RaiseSocketError(kErrNotConnected);
  std::string group;
  for (const auto& line : lines) {
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) RaiseSocketError(kErrCommandLineBreak);
    group += line;
    group += "\r\n";
  }
  counter_.Start();
  SendAll(group, false);
  counter_.Stop();
  ThrowIfEnded();
}

void TagSocket::SendStream(platform::TStream& stream, const std::string& trailer) {
  if (!Connected()) RaiseSocketError(kErrNotConnected);
  stream.SetPosition(0);
  const int64_t size = stream.Size();
  char buffer[kChunkSize];
  bool first = true, last = false;
  std::string batch, chunk;
  std::vector<int64_t> positions;  // the stream's position after each chunk of the batch
  while (!last) {
    // Chunks are read, transformed and reported one by one, but written in
    // batches: a system call per 2 KB costs more than the bytes themselves.
    batch.clear();
    positions.clear();
    while (!last && positions.size() < kChunksPerWrite) {
      const int64_t got = stream.Read(buffer, kChunkSize);
      chunk.assign(buffer, static_cast<size_t>(std::max<int64_t>(got, 0)));
      TransformChunk(chunk, first);
      first = false;
      const int64_t position = stream.Position();
      // A stream that ends on a chunk boundary has its last chunk now, not
      // after one more empty read.
      last = got < kChunkSize || position >= size;
      batch += chunk;
      positions.push_back(position);
    }
    if (last) batch += trailer;
    counter_.Start();
    SendAll(batch, true);
    counter_.Stop();
    if (canceled_ || counter_.Expired()) break;
    if (OnProgress)
      for (const int64_t position : positions)
        OnProgress(this, RoundedPercent(position, size), static_cast<int>(position));
  }
  ThrowIfEnded();
  if (OnProgress) OnProgress(this, 0, 0);
}

// States of the scan for the line "." that ends a multi-line answer.
enum { kLineStart, kDot, kDotCr, kInLine, kCr };

int64_t TagSocket::ConsumeAnswer(platform::TStream& stream, int& state, bool& complete) {
  size_t i = 0;
  complete = false;
  while (i < rbuf_.size() && !complete) {
    const char c = rbuf_[i++];
    switch (state) {
      case kLineStart: state = c == '.' ? kDot : c == '\r' ? kCr : kInLine; break;
      case kDot: state = c == '\r' ? kDotCr : kInLine; break;
      case kDotCr:
        if (c == '\n') complete = true;
        else state = c == '\r' ? kCr : kInLine;
        break;
      case kInLine: state = c == '\r' ? kCr : kInLine; break;
      case kCr: state = c == '\n' ? kLineStart : c == '\r' ? kCr : kInLine; break;
    }
  }
  stream.WriteBuffer(rbuf_.data(), static_cast<int64_t>(i));
  rbuf_.erase(0, i);
  rbuf_scanned_ = 0;
  return static_cast<int64_t>(i);
}

void TagSocket::ReadMultiLine(platform::TStream& stream, int64_t expected_size) {
  if (!Connected()) RaiseSocketError(kErrNotConnected);
  counter_.Start();
  int state = kLineStart;
  int64_t total = 0;
  int64_t since_start = 0;
  for (;;) {
    if (!rbuf_.empty()) {
      const int64_t before = stream.Position();
      if (OnProgress) {
        OnProgress(this, expected_size <= 0 ? -1 : RoundedPercent(before, expected_size),
                   static_cast<int>(before));
      }
      bool complete = false;
      const int64_t consumed = ConsumeAnswer(stream, state, complete);
      total += consumed;
      since_start += consumed;
      if (total > MaxMultiLineSize) RaiseSocketError(kErrAnswerTooLarge, true);
      if (complete) break;
      // A long answer gets the whole limit again for each block that
      // arrives; a byte now and then does not earn it, or a dripping server
      // could hold the caller for ever.
      if (since_start >= kProgressBlock) {
        counter_.Start();
        since_start = 0;
      }
    }
    if (peer_closed_) RaiseSocketError(kWsaConnReset);
    WaitReadable();
    Receive();
    ThrowIfEnded();
  }
  counter_.Stop();
}

}  // namespace transport
