// TagSocket: one TCP connection to a mail server, with line and stream
// transfers that block the caller while they keep the message pump running
// (platform::ProcessMessages), end after TimeOut seconds with ETimedOutError,
// and end with ECanceledError when Cancel is called (from a button or an
// event handler that runs inside the wait).
//
// Before a numbered error, a time-out or a cancel is raised, OnError fires
// with the text the exception will carry. A time-out and a reset connection
// close the socket themselves; a cancel closes it at once; any other failure
// leaves it open for the owner's Disconnect.
//
// Over TLS (StartTls) the same waits, limits and events hold: the handshake
// and every encrypted read and write wait in the same pumped poll().
//
// Received bytes are read in blocks; what arrives after the line or answer
// being read stays buffered here for the next read, so nothing of a
// following reply is lost.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "transport/events.h"
#include "transport/time_counter.h"
#include "transport/tls.h"

namespace transport {

struct HostLookupJob;

class TagSocket {
 public:
  TagSocket();
  virtual ~TagSocket();
  TagSocket(const TagSocket&) = delete;
  TagSocket& operator=(const TagSocket&) = delete;

  // A host, or host:port. A port that is no number looks up ServiceName.
  std::string Server;
  uint16_t DefaultPort = 0;
  std::string ServiceName;

  TNotifyEvent OnOpen, OnClosing, OnClosed, OnCancel;
  TmsProgressEvent OnProgress;
  TmsErrorEvent OnError;

  // The last reply line read by ReadReply (and by the POP3 dialogue).
  std::string LastReply;

  // Longest reply line accepted, and the most one multi-line answer (or one
  // multi-line reply) may hold; beyond them the read fails and the
  // connection is closed, since the dialogue can no longer be trusted.
  size_t MaxLineLength = 65536;
  int64_t MaxMultiLineSize = int64_t{64} << 20;

  int TimeOut() const { return counter_.Limit(); }
  void SetTimeOut(int seconds) { counter_.SetLimit(seconds); }
  bool WinsockLoaded() const;
  void SetWinsockLoaded(bool loaded);

  uint32_t RemoteAddress() const { return remote_address_; }
  const std::string& RemoteAddressText() const { return remote_address_text_; }
  const std::string& LocalHostName() const { return local_host_name_; }
  uint16_t RemotePort() const { return remote_port_; }
  // This end of the connection as an address literal ("[192.0.2.10]",
  // "[IPv6:...]"); "" when there is no connection.
  std::string LocalAddressLiteral() const;
  bool Canceled() const { return canceled_; }
  const TTimeCounter& Counter() const { return counter_; }

  // Clears the canceled, expired and error state of the last operation.
  virtual void ResetState();
  // The first three characters as a number, -1 when they are not digits.
  virtual int ReplyCode(const std::string& line);
  // Resolves Server and creates the socket (no connection yet).
  virtual void Open();
  // TCP connect to the resolved address; a refused connection fails at once.
  void ConnectToServer();
  virtual void Close();
  virtual void Cancel();
  bool Connected() const { return fd_ != -1; }
  // Whether the server sent something or hung up that nobody has read yet;
  // does not wait.
  bool InputPending() const;
  // True while the connection runs over TLS.
  bool Secure() const { return tls_ != nullptr; }

  // One line without its line end; returns ReplyCode of it.
  int ReadLine(std::string& line);
  // A whole reply ("250-..." continuation lines included); returns the code
  // of its first line, LastReply holds its last line. The continuation
  // lines must all arrive within one more time limit.
  int ReadReply();
  // Every line of the last reply ReadReply read, in order, without line ends.
  const std::vector<std::string>& ReplyLines() const { return reply_lines_; }
  // Sends text + CR LF. Text with CR, LF or NUL is refused before sending.
  void SendLine(const std::string& text);
  // Sends the lines, each + CR LF, in one write (a pipelined group); the
  // same rules as SendLine for each line, checked before anything is sent.
  void SendLines(const std::vector<std::string>& lines);
  // Sends the stream from its start in 2047-byte chunks, firing OnProgress
  // after each and (0, 0) at the end. trailer (not transformed, not counted
  // as progress) goes out in the same write as the last chunk.
  void SendStream(platform::TStream& stream, const std::string& trailer = std::string());
  // Appends a dot-terminated answer, terminator line included, as sent.
  // The limit starts again after each kilobyte that arrives, not per byte.
  void ReadMultiLine(platform::TStream& stream, int64_t expected_size);

 protected:
  // Raises ESocketError for a numbered error (0 does nothing). A reset
  // connection, and close_after, close the socket after OnError.
  void RaiseSocketError(int number, bool close_after = false);
  // Fires OnError with text, closes the socket (unless told not to) and
  // raises ESocketError with the text as the handler left it.
  [[noreturn]] void RaiseErrorText(const std::string& text, bool close = true);
  [[noreturn]] void RaiseTimedOut();
  [[noreturn]] void RaiseCanceled();
  // Lets a subclass rewrite each chunk SendStream sends (the SMTP client's
  // dot transparency); progress still counts the stream's own bytes.
  virtual void TransformChunk(std::string& chunk, bool first) {}
  // Pumps messages until done() holds (true) or max_ms pass (false), for
  // work of a helper thread; a cancel raises ECanceledError as in any wait.
  bool WaitUntil(const std::function<bool()>& done, int max_ms);
  // The TLS handshake over the connected socket, within one time limit,
  // then the certificate check against the host part of Server, ca_file
  // and the system's store. A certificate that fails the check is accepted
  // only when its fingerprint is among trusted; otherwise the socket is
  // closed and ECertificateError raised. Bytes the server sent in the clear
  // before the handshake are dropped: they cannot be told from bytes a
  // man in the middle put there.
  void StartTls(const std::vector<std::string>& trusted, const std::string& ca_file);
  // The service whose port is used when Server names none, and the port
  // when the services database has none: ServiceName and DefaultPort here.
  virtual std::string PortService() const { return ServiceName; }
  virtual uint16_t FallbackPort() const { return DefaultPort; }

  TTimeCounter counter_;
  // The certificate of the last TLS handshake, kept after a failed check
  // and after the connection is closed.
  TPeerCertificate peer_certificate_;

 private:
  enum class Await { Nothing, Readable, Writable, Connect };
  // Pumps and polls until ready() or canceled, expired or an error flag.
  template <typename Ready>
  void Wait(Await what, Ready ready);
  void WaitReadable();
  // Raises what a failed TLS step says: a socket error, the gate's own
  // failure, or the library's reason in the text of number.
  [[noreturn]] void RaiseTlsStepFailure(int number);
  // One TLS step that needs the socket readable or writable: waits for it.
  void WaitForTls(TTlsChannel::Step step);
  // Sends all of data; restart makes the limit count from each progress.
  void SendAll(const std::string& data, bool restart_on_progress);
  // One receive into the buffer; false when nothing arrived.
  bool Receive();
  void ThrowIfEnded();
  int64_t ConsumeAnswer(platform::TStream& stream, int& state, bool& complete);
  // ReadLine under a limit the caller started and stops; it starts once
  // more at the first received byte when restart_on_first_sign is set.
  int ReadLineWithin(std::string& line, bool restart_on_first_sign);

  int fd_ = -1;
  std::shared_ptr<HostLookupJob> pending_;
  uint32_t remote_address_ = 0;
  std::string remote_address_text_;
  std::string local_host_name_;
  uint16_t remote_port_ = 0;
  int startup_count_ = 0;
  bool canceled_ = false;
  bool connect_done_ = false, readable_ = false, writable_ = false;
  bool peer_closed_ = false;
  bool error_flag_ = false;
  int error_code_ = 0;
  std::unique_ptr<TTlsChannel> tls_;
  bool tls_wants_write_ = false;  // the last TLS read must write before it can go on
  std::vector<std::string> reply_lines_;
  std::string rbuf_;        // received, not yet read
  size_t rbuf_scanned_ = 0;  // bytes of rbuf_ known to hold no line feed
};

// Percentage of part in whole, rounded to the nearest (halves to even).
int RoundedPercent(int64_t part, int64_t whole);

}  // namespace transport
