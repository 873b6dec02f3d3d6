#include "transport/smtp.h"

#include <cstring>
#include <memory>

#include "mail/byte_words.h"
#include "mail/errors.h"
#include "platform/pump.h"
#include "transport/errors.h"
#include "transport/temp_file_stream.h"

namespace transport {
namespace {

int ReplyClass(int code) { return code / 100; }

// An address with a line break or NUL would end the command early and let
// the rest of it pass as a command of its own.
void CheckEnvelopeAddress(const std::string& address) {
  if (address.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    throw mail::EMessageError("An address may not contain CR, LF or NUL characters");
}

}  // namespace

TmsSMTP::TmsSMTP() {
  ServiceName = "smtp";
  DefaultPort = 25;
}

void TmsSMTP::Open() {
  if (Server.empty()) RaiseSocketError(kErrServerRequired);
  ResetState();
  TmsMailBase::Open();
}

bool TmsSMTP::Command(const std::string& text, int reply_class) {
  SendLine(text);
  return ReplyClass(ReadReply()) == reply_class;
}

void TmsSMTP::Login() {
  ConnectToServer();
  if (ReplyClass(ReadReply()) != 2) throw EServerError(LastReply);
  if (!Command("HELO " + LocalHostName(), 2) && !Command("HELO", 2)) throw EServerError(LastReply);
}

void TmsSMTP::Logout() {
  platform::ProcessMessages();
  if (!Command("QUIT", 2)) throw EServerError(LastReply);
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
  if (!MailMessage) RaiseSocketError(kErrMailMessageRequired);
  mail::TmsMessage& message = *MailMessage;
  message.Validate();
  CheckEnvelopeAddress(message.Sender().Address());
  for (const mail::TmsAddressList* list : {&message.Recipients(), &message.CC(), &message.BCC()})
    for (int i = 0; i < list->Count(); ++i) CheckEnvelopeAddress((*list)[i].Address());

  // Deleted with its file however this ends.
  auto spool = std::make_unique<TTempFileStream>();
  if (OnPrepare) OnPrepare(this);
  message.EncodeToStream(*spool);

  if (OnSending) OnSending(this);
  const std::string sender = message.Sender().Address();
  if (!sender.empty() && !Command("MAIL FROM:<" + sender + ">", 2)) throw EServerError(LastReply);
  for (const mail::TmsAddressList* list : {&message.Recipients(), &message.CC(), &message.BCC()}) {
    for (int i = 0; i < list->Count(); ++i) {
      const std::string address = (*list)[i].Address();
      if (Command("RCPT TO:<" + address + ">", 2)) continue;
      bool proceed = false;
      if (OnAddressRejected) OnAddressRejected(this, address, LastReply, proceed);
      if (!proceed) throw EServerError(LastReply);
    }
  }
  if (!Command("DATA", 3)) throw EServerError(LastReply);

  // The end of data goes out with the last of the text, in one write: a
  // separate small write would wait on the server's acknowledgement.
  SendStream(*spool, "\r\n.\r\n");
  if (ReplyClass(ReadReply()) != 2) throw EServerError(LastReply);
  spool.reset();
  if (OnMailSent) OnMailSent(this);
}

void TmsSMTP::Send() {
  try {
    Connect();
    SendMessage();
  } catch (...) {
    // The first failure is the one to report; ending the session must not
    // replace it with a complaint about the broken connection.
    try {
      Disconnect();
    } catch (...) {
      Close();
    }
    throw;
  }
  Disconnect();
}

}  // namespace transport
