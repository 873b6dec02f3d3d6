#include "transport/smtp_session.h"

namespace transport {

TSmtpSession::TSmtpSession(TSmtpEvents& events) {
  message_.SetContentType("text/plain");
  message_.SetReturnReceipt(false);
  smtp_.DefaultPort = 25;
  smtp_.SetWinsockLoaded(true);
  smtp_.MailMessage = &message_;

  TSmtpEvents* e = &events;
  smtp_.OnOpen = [e](TagSocket*) {
    if (e->OnOpen) e->OnOpen();
  };
  smtp_.OnSending = [e](TagSocket*) {
    if (e->OnSending) e->OnSending();
  };
  smtp_.OnAddressRejected = [e](TagSocket*, const std::string& address, const std::string& reply, bool& proceed) {
    if (e->OnAddressRejected) e->OnAddressRejected(address, reply, proceed);
  };
  smtp_.OnError = [e](TagSocket*, std::string& msg) {
    if (e->OnError) e->OnError(msg);
  };
  smtp_.OnMailSent = [e](TagSocket*) {
    if (e->OnMailSent) e->OnMailSent();
  };
  smtp_.OnClosed = [e](TagSocket*) {
    if (e->OnClosed) e->OnClosed();
  };
  smtp_.OnCancel = [e](TagSocket*) {
    if (e->OnCancel) e->OnCancel();
  };
  smtp_.OnProgress = [e](TagSocket*, int perc, int) {
    if (perc > 0 && e->OnProgress) e->OnProgress(perc, 100);
  };
}

TSmtpSession::~TSmtpSession() { smtp_.MailMessage = nullptr; }

void TSmtpSession::CloseQuietly() noexcept {
  try {
    smtp_.Close();
  } catch (...) {
  }
}

void TSmtpSession::QuitQuietly() noexcept {
  try {
    smtp_.Disconnect();
  } catch (...) {
  }
  CloseQuietly();
}

void TSmtpSession::Connect() {
  try {
    smtp_.Connect();
  } catch (...) {
    // A refused greeting or HELO leaves the connection open: say QUIT.
    QuitQuietly();
    throw;
  }
}

void TSmtpSession::Send() {
  try {
    smtp_.Send();
  } catch (...) {
    // The client has already said QUIT where it could; a refused QUIT is
    // the one thing that leaves the socket open.
    CloseQuietly();
    throw;
  }
}

void TSmtpSession::SendNext() {
  try {
    smtp_.SendNext();
  } catch (...) {
    // A refused greeting leaves the connection open: say QUIT.
    QuitQuietly();
    throw;
  }
}

void TSmtpSession::Disconnect() {
  try {
    smtp_.Disconnect();
  } catch (...) {
    CloseQuietly();
    throw;
  }
}

}  // namespace transport
