#include "transport/smtp.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "mail/base64.h"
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
// "Too many recipients": the client is to send the message to those taken
// so far and the rest in a further transaction.
constexpr int kTooManyRecipients = 452;
// How long the greeting waits for the first lookup of the host's full name
// before it makes do with the address literal.
constexpr int kFullNameWaitMs = 2000;
// Commands of a pipelined envelope sent before their replies are read: a
// list of thousands goes in groups, so neither side's buffers fill with
// replies nobody reads while the other still writes.
constexpr size_t kPipelineWindow = 100;

bool SameWord(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The words of an extension line; an old-style "AUTH=LOGIN" counts as
// "AUTH LOGIN".
std::vector<std::string> Words(const std::string& line) {
  const auto keyword_end = line.find_first_of(" \t=");
  std::vector<std::string> words{line.substr(0, keyword_end)};
  if (keyword_end == std::string::npos) return words;
  std::string word;
  for (size_t i = keyword_end + 1; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ' || line[i] == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += line[i];
    }
  }
  return words;
}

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
  extensions_.clear();
  TmsMailBase::Open();
}

int TmsSMTP::Reply() {
  const int code = ReadReply();
  // A reply answers the end of data, if that was outstanding; a line that
  // is no reply leaves it open whether the server took the message.
  if (code >= 200) record_.data_unanswered = false;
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

TmsMailBase::TServicePort TmsSMTP::SecureService(TSecurity security) const {
  return security == secTLS ? TServicePort{"submissions", 465} : TServicePort{"submission", 587};
}

bool TmsSMTP::HasExtension(const std::string& keyword) const {
  for (const auto& line : extensions_) {
    const auto words = Words(line);
    if (!words.empty() && SameWord(words[0], keyword)) return true;
  }
  return false;
}

std::vector<std::string> TmsSMTP::ExtensionWords(const std::string& keyword) const {
  std::vector<std::string> all;
  for (const auto& line : extensions_) {
    const auto words = Words(line);
    if (!words.empty() && SameWord(words[0], keyword)) all.insert(all.end(), words.begin() + 1, words.end());
  }
  return all;
}

void TmsSMTP::Hello(const std::string& name) {
  extensions_.clear();
  SendLine("EHLO " + name);
  if (ReplyClass(Reply()) == 2) {
    // The first line names the server; each further line is an extension.
    const auto& lines = ReplyLines();
    for (size_t i = 1; i < lines.size(); ++i) {
      std::string extension = lines[i].size() > 4 ? lines[i].substr(4) : std::string();
      while (!extension.empty() && (extension.back() == ' ' || extension.back() == '\t')) extension.pop_back();
      if (!extension.empty()) extensions_.push_back(extension);
    }
    return;
  }
  // A server that knows only HELO refuses EHLO and gets the greeting it has
  // always had. A refused greeting name then ends the session: a bare
  // "HELO" is a syntax error to every server, so there is nothing else to try.
  if (!Command("HELO " + name, 2)) throw EServerError(LastReply);
}

void TmsSMTP::Greet() {
  ConnectAndSecure();
  if (ReplyClass(Reply()) != 2) throw EServerError(LastReply);
  const std::string name = GreetingName();
  Hello(name);
  if (Security == secStartTLS) {
    // Asked for TLS, the session ends rather than go on in plain text.
    if (!HasExtension("STARTTLS")) RaiseSocketError(kErrNoStartTls);
    if (!Command("STARTTLS", 2)) throw EServerError(LastReply);
    NegotiateTls();
    // What the server announced in the clear may have been tampered with.
    Hello(name);
  }
  if (!UserName.empty()) Authenticate();
}

void TmsSMTP::Authenticate() {
  const auto mechanisms = ExtensionWords("AUTH");
  auto offered = [&](const char* mechanism) {
    return std::any_of(mechanisms.begin(), mechanisms.end(),
                       [&](const std::string& m) { return SameWord(m, mechanism); });
  };
  if (offered("PLAIN")) {
    std::string credentials;
    credentials += '\0';
    credentials += UserName;
    credentials += '\0';
    credentials += Password;
    if (!Command("AUTH PLAIN " + mail::Base64EncodeStr(credentials), 2)) throw EServerError(LastReply);
    return;
  }
  if (offered("LOGIN")) {
    constexpr int kGoOn = 334;
    SendLine("AUTH LOGIN");
    if (Reply() != kGoOn) throw EServerError(LastReply);
    SendLine(mail::Base64EncodeStr(UserName));
    if (Reply() != kGoOn) throw EServerError(LastReply);
    if (!Command(mail::Base64EncodeStr(Password), 2)) throw EServerError(LastReply);
    return;
  }
  RaiseSocketError(kErrNoLoginMethod);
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
  may_resend_ = false;
  try {
    Transaction();
  } catch (const ECanceledError&) {
    // The user stopped it; a server that is merely slow is no reason to
    // try elsewhere either.
    reuse_unconfirmed_ = false;
    EndSession();
    throw;
  } catch (const ETimedOutError&) {
    reuse_unconfirmed_ = false;
    EndSession();
    throw;
  } catch (...) {
    // Cancel closes the socket, so what it interrupts may fail as a socket
    // error: the user's stop still counts.
    may_resend_ = reuse_unconfirmed_ && !Canceled();
    reuse_unconfirmed_ = false;
    EndSession();
    throw;
  }
}

void TmsSMTP::SendNext() {
  // A server that closes after each message (or says 421 and goes) has
  // spoken before it was asked anything: start over without a failed try.
  if (Connected() && delivered_ && InputPending()) EndSession();
  if (!Connected()) {
    Connect();
    SendMessage();
    return;
  }
  try {
    SendMessage();
    return;
  } catch (...) {
    if (!may_resend_) throw;
  }
  // The session is ended; the server took nothing of this message.
  Connect();
  SendMessage();
}

void TmsSMTP::SetReuseBody(bool on) {
  reuse_body_ = on;
  if (!on) {
    body_kept_ = false;
    std::string().swap(kept_body_);
  }
}

void TmsSMTP::Transaction() {
  record_ = TTransactionRecord{};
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
  for (const auto& address : recipients) record_.recipients.push_back({address, 0, ""});

  if (OnPrepare) OnPrepare(this);
  // Deleted (with its file) however this ends.
  std::unique_ptr<platform::TStream> spool;
  if (reuse_body_ && body_kept_ && kept_for_ == &message) {
    auto text = std::make_unique<platform::TMemoryStream>();
    message.EncodeHeadersToStream(*text);
    text->Seek(0, platform::SeekOrigin::End);
    text->WriteBuffer(kept_body_.data(), static_cast<int64_t>(kept_body_.size()));
    spool = std::move(text);
  } else {
    spool = std::make_unique<TTempFileStream>();
    if (!reuse_body_) {
      message.EncodeToStream(*spool);
    } else {
      const int64_t start = message.EncodeToStreamSplit(*spool);
      kept_body_.assign(static_cast<size_t>(spool->Size() - start), '\0');
      spool->SetPosition(start);
      spool->ReadBuffer(kept_body_.data(), static_cast<int64_t>(kept_body_.size()));
      body_kept_ = true;
      kept_for_ = &message;
    }
  }

  // A server that announced its limit would only refuse the message after
  // all of it was sent.
  const auto size_words = ExtensionWords("SIZE");
  if (!size_words.empty()) {
    const std::string& limit = size_words[0];
    const bool number = !limit.empty() && limit.size() < 19 &&
                        std::all_of(limit.begin(), limit.end(), [](char c) { return c >= '0' && c <= '9'; });
    // "SIZE 0" (or none) announces no fixed limit.
    if (number && std::stoll(limit) > 0 && spool->Size() > std::stoll(limit))
      RaiseErrorText(TransportText(kErrMessageTooLarge, {std::to_string(spool->Size()), limit}), false);
  }

  if (OnSending) OnSending(this);
  const std::string sender = message.Sender().Address();
  // Without MAIL FROM the first reply is a recipient's: nothing to tell a
  // closed connection from a refused address.
  reuse_unconfirmed_ = delivered_ && !sender.empty();
  const bool go_ahead =
      HasExtension("PIPELINING") ? PipelinedEnvelope(sender, recipients) : Envelope(sender, recipients);
  if (!go_ahead) return;

  // The end of data goes out with the last of the text, in one write: a
  // separate small write would wait on the server's acknowledgement. Text
  // that ends its last line needs no second line end before the ".".
  SendStream(*spool, EndsAtLineStart(*spool) ? ".\r\n" : "\r\n.\r\n");
  record_.data_unanswered = true;
  const int code = Reply();
  if (ReplyClass(code) != 2) {
    record_.refusal_code = code;
    record_.refusal = LastReply;
    throw EServerError(LastReply);
  }
  record_.delivered = true;
  delivered_ = true;
  spool.reset();
  if (OnMailSent) OnMailSent(this);
}

bool TmsSMTP::ProceedAfterRefusal(const std::string& address) {
  bool proceed = false;
  if (OnAddressRejected) OnAddressRejected(this, address, LastReply, proceed);
  return proceed;
}

void TmsSMTP::NoteRecipient(size_t index, int code) {
  record_.recipients[index].code = code;
  record_.recipients[index].reply = LastReply;
}

int TmsSMTP::AcceptedCount() const {
  return static_cast<int>(std::count_if(record_.recipients.begin(), record_.recipients.end(),
                                        [](const TRecipientReply& r) { return ReplyClass(r.code) == 2; }));
}

void TmsSMTP::GiveUpTransaction() {
  if (!Command("RSET", 2)) throw EServerError(LastReply);
}

bool TmsSMTP::Envelope(const std::string& sender, const std::vector<std::string>& recipients) {
  if (!sender.empty() && !Command("MAIL FROM:<" + sender + ">", 2)) throw EServerError(LastReply);
  reuse_unconfirmed_ = false;
  for (size_t i = 0; i < recipients.size(); ++i) {
    SendLine("RCPT TO:<" + recipients[i] + ">");
    const int code = Reply();
    NoteRecipient(i, code);
    if (ReplyClass(code) == 2) continue;
    const bool proceed = ProceedAfterRefusal(recipients[i]);
    if (!PartialDelivery) {
      if (proceed) continue;
      throw EServerError(LastReply);
    }
    if (code == kTooManyRecipients) break;
  }
  if (PartialDelivery && AcceptedCount() == 0) {
    GiveUpTransaction();
    return false;
  }
  if (!Command("DATA", 3)) {
    record_.refusal_code = ReplyCode(LastReply);
    record_.refusal = LastReply;
    throw EServerError(LastReply);
  }
  return true;
}

bool TmsSMTP::PipelinedEnvelope(const std::string& sender, const std::vector<std::string>& recipients) {
  struct Step {
    std::string command;
    int recipient = -1;  // index of the RCPT TO's recipient
  };
  std::vector<Step> steps;
  if (!sender.empty()) steps.push_back({"MAIL FROM:<" + sender + ">"});
  for (size_t i = 0; i < recipients.size(); ++i)
    steps.push_back({"RCPT TO:<" + recipients[i] + ">", static_cast<int>(i)});
  steps.push_back({"DATA"});

  // The reply that ends the transaction; once there is one, later
  // refusals (the server's "bad sequence" answers to the rest of the
  // group) are no news to report.
  std::optional<std::string> refusal;
  bool too_many = false;
  for (size_t first = 0; first < steps.size(); first += kPipelineWindow) {
    const size_t end = std::min(steps.size(), first + kPipelineWindow);
    std::vector<std::string> group;
    for (size_t i = first; i < end; ++i) group.push_back(steps[i].command);
    SendLines(group);
    for (size_t i = first; i < end; ++i) {
      const int code = Reply();
      const int reply_class = ReplyClass(code);
      if (i == 0 && reply_class == 2) reuse_unconfirmed_ = false;
      if (i + 1 == steps.size()) {  // DATA
        if (refusal) {
          // The server waits for the message, and whatever ends it would
          // be delivered to the recipients it took. Hanging up before the
          // end of data makes it drop the transaction.
          if (reply_class == 3) Close();
          throw EServerError(*refusal);
        }
        if (PartialDelivery && AcceptedCount() == 0) {
          // Nobody to deliver to. A server that waits for the data anyway
          // is left before the end of data.
          if (reply_class == 3)
            Close();
          else
            GiveUpTransaction();
          return false;
        }
        if (reply_class != 3) {
          record_.refusal_code = code;
          record_.refusal = LastReply;
          throw EServerError(LastReply);
        }
        return true;
      }
      // After a refused MAIL FROM the recipients' answers say nothing of them.
      if (refusal) continue;
      if (steps[i].recipient >= 0) NoteRecipient(static_cast<size_t>(steps[i].recipient), code);
      if (reply_class == 2) continue;
      if (steps[i].recipient >= 0) {
        const bool proceed = ProceedAfterRefusal(recipients[static_cast<size_t>(steps[i].recipient)]);
        if (PartialDelivery) {
          if (code == kTooManyRecipients) too_many = true;
          continue;
        }
        if (proceed) continue;
      }
      refusal = LastReply;
    }
    // DATA has not been sent yet: nothing more of this transaction goes out.
    if (refusal) throw EServerError(*refusal);
    // The server takes no more recipients: the ones not sent yet wait for
    // a further transaction, and DATA goes next.
    if (too_many && end < steps.size() - 1) steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(end), steps.end() - 1);
  }
  return true;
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
