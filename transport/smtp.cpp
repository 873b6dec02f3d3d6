#include "transport/smtp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "mail/byte_words.h"
#include "mail/errors.h"
#include "platform/pump.h"
#include "transport/errors.h"
#include "transport/greeting_name.h"
#include "transport/temp_file_stream.h"

namespace transport {
namespace {

int ReplyClass(int code) { return code / 100; }

constexpr int kServiceClosing = 421;
// How long the greeting waits for the first lookup of the host's full name
// before it makes do with the address literal.
constexpr int kFullNameWaitMs = 2000;

// An address with a line break or NUL would end the command early and let
// the rest of it pass as a command of its own.
void CheckEnvelopeAddress(const std::string& address) {
  if (address.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    throw mail::EMessageError("An address may not contain CR, LF or NUL characters");
}

// "RCPT TO:<>" is no recipient: servers refuse it and the send would stop.
bool IsBlank(const std::string& address) { return address.find_first_not_of(" \t") == std::string::npos; }

// True when the spool is empty or its last byte ends a line: the end of data
// then needs only the "." line.
bool EndsAtLineStart(platform::TStream& spool) {
  const int64_t size = spool.Size();
  if (size == 0) return true;
  char last = 0;
  spool.SetPosition(size - 1);
  spool.ReadBuffer(&last, 1);
  return last == '\r' || last == '\n';
}

// Keeps OnError quiet while a session that already failed is ended: what
// the courtesy QUIT meets must not replace the failure the user is shown.
class QuietErrors {
 public:
  explicit QuietErrors(TagSocket& socket) : socket_(socket), saved_(std::move(socket.OnError)) {
    socket_.OnError = nullptr;
  }
  ~QuietErrors() { socket_.OnError = std::move(saved_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  TagSocket& socket_;
  TmsErrorEvent saved_;
};

}  // namespace

TmsSMTP::TmsSMTP() {
  ServiceName = "smtp";
  DefaultPort = 25;
}

void TmsSMTP::Open() {
  if (Server.empty()) RaiseSocketError(kErrServerRequired);
  ResetState();
  delivered_ = false;
  server_closing_ = false;
  TmsMailBase::Open();
}

int TmsSMTP::Reply() {
  const int code = ReadReply();
  if (code == kServiceClosing) {
    server_closing_ = true;
    throw EServerError(LastReply);
  }
  return code;
}

bool TmsSMTP::Command(const std::string& text, int reply_class) {
  SendLine(text);
  return ReplyClass(Reply()) == reply_class;
}

std::string TmsSMTP::GreetingName() {
  const auto full = LookUpFullHostName();
  const int wait_ms = std::min(kFullNameWaitMs, std::max(1, TimeOut()) * 1000);
  if (WaitUntil([&] { return full->done.load(std::memory_order_acquire); }, wait_ms) && !full->name.empty())
    return full->name;
  const std::string literal = LocalAddressLiteral();
  if (literal.empty()) RaiseSocketError(kWsaNotConn);
  return literal;
}

void TmsSMTP::Greet() {
  ConnectToServer();
  if (ReplyClass(Reply()) != 2) throw EServerError(LastReply);
  // A refused greeting name ends the session: a bare "HELO" is a syntax
  // error to every server, so there is nothing else to try.
  if (!Command("HELO " + GreetingName(), 2)) throw EServerError(LastReply);
}

void TmsSMTP::Login() {
  try {
    Greet();
  } catch (...) {
    EndSession();
    throw;
  }
}

void TmsSMTP::QuietQuit() noexcept {
  QuietErrors quiet(*this);
  try {
    SendLine("QUIT");
    ReadReply();
  } catch (...) {
  }
  try {
    Close();
  } catch (...) {
  }
}

void TmsSMTP::EndSession() noexcept {
  if (!Connected()) return;
  if (!server_closing_) {
    QuietQuit();
    return;
  }
  try {
    Close();
  } catch (...) {
  }
}

void TmsSMTP::Logout() {
  platform::ProcessMessages();
  if (delivered_) {
    // The message is the server's now; how the goodbye goes changes nothing.
    QuietQuit();
    return;
  }
  try {
    if (!Command("QUIT", 2)) throw EServerError(LastReply);
  } catch (...) {
    Close();
    throw;
  }
}

void TmsSMTP::TransformChunk(std::string& chunk, bool first) {
  if (first) {
    at_line_start_ = true;
    after_cr_ = false;
  }
  // At most two bytes out for each in (a lone CR or LF, or a leading dot).
  std::string out(chunk.size() * 2, '\0');
  char* w = out.data();
  const char* const p = chunk.data();
  const size_t n = chunk.size();
  size_t i = 0;
  while (i < n) {
    const char c = p[i];
    if (c == '\n') {
      // The LF of a CR LF went out with its CR already.
      if (!after_cr_) {
        *w++ = '\r';
        *w++ = '\n';
      }
      after_cr_ = false;
      at_line_start_ = true;
      ++i;
    } else if (c == '\r') {
      *w++ = '\r';
      *w++ = '\n';
      after_cr_ = true;
      at_line_start_ = true;
      ++i;
    } else {
      if (at_line_start_ && c == '.') *w++ = '.';
      // The rest of the line goes as it is, found a word at a time.
      size_t end = i + 1;
      while (end + 8 <= n && !mail::words::AnyLineBreak(mail::words::Load8(p + end))) end += 8;
      while (end < n && p[end] != '\r' && p[end] != '\n') ++end;
      std::memcpy(w, p + i, end - i);
      w += end - i;
      i = end;
      after_cr_ = false;
      at_line_start_ = false;
    }
  }
  out.resize(static_cast<size_t>(w - out.data()));
  chunk.swap(out);
}

void TmsSMTP::SendMessage() {
  try {
    Transaction();
  } catch (...) {
    EndSession();
    throw;
  }
}

void TmsSMTP::Transaction() {
  if (!MailMessage) RaiseSocketError(kErrMailMessageRequired);
  mail::TmsMessage& message = *MailMessage;
  message.Validate();
  CheckEnvelopeAddress(message.Sender().Address());
  std::vector<std::string> recipients;
  for (const mail::TmsAddressList* list : {&message.Recipients(), &message.CC(), &message.BCC()}) {
    for (int i = 0; i < list->Count(); ++i) {
      const std::string& address = (*list)[i].Address();
      CheckEnvelopeAddress(address);
      if (!IsBlank(address)) recipients.push_back(address);
    }
  }
  if (recipients.empty()) throw mail::EMessageError(mail::kRecipientRequired);

  // Deleted with its file however this ends.
  auto spool = std::make_unique<TTempFileStream>();
  if (OnPrepare) OnPrepare(this);
  message.EncodeToStream(*spool);

  if (OnSending) OnSending(this);
  const std::string sender = message.Sender().Address();
  if (!sender.empty() && !Command("MAIL FROM:<" + sender + ">", 2)) throw EServerError(LastReply);
  for (const std::string& address : recipients) {
    if (Command("RCPT TO:<" + address + ">", 2)) continue;
    bool proceed = false;
    if (OnAddressRejected) OnAddressRejected(this, address, LastReply, proceed);
    if (!proceed) throw EServerError(LastReply);
  }
  if (!Command("DATA", 3)) throw EServerError(LastReply);

  // The end of data goes out with the last of the text, in one write: a
  // separate small write would wait on the server's acknowledgement. Text
  // that ends its last line needs no second line end before the ".".
  SendStream(*spool, EndsAtLineStart(*spool) ? ".\r\n" : "\r\n.\r\n");
  if (ReplyClass(Reply()) != 2) throw EServerError(LastReply);
  delivered_ = true;
  spool.reset();
  if (OnMailSent) OnMailSent(this);
}

void TmsSMTP::Send() {
  try {
    Connect();
    SendMessage();
  } catch (...) {
    // Failures after connecting have ended the session already; this is for
    // one that came before the greeting was done.
    EndSession();
    throw;
  }
  Disconnect();
}

}  // namespace transport
