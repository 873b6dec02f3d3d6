// The program's mailer: the window's one SMTP session with its message, kept
// for the window's whole life.
#include <cctype>
#include <exception>

#include "mail/errors.h"
#include "newsletter/mailer.h"
#include "platform/string_list.h"
#include "platform/winsock_errors.h"
#include "transport/errors.h"

namespace newsletter {

namespace {

// The reply code a server error starts with; 0 when there is none.
int CodeOf(const std::string& reply) {
  if (reply.size() < 3 || !std::isdigit(static_cast<unsigned char>(reply[0])) ||
      !std::isdigit(static_cast<unsigned char>(reply[1])) || !std::isdigit(static_cast<unsigned char>(reply[2])))
    return 0;
  return std::stoi(reply.substr(0, 3));
}

// Whether what broke a transaction off may pass: the server's "not now"
// (4xx, 421 included), a dropped or refused connection, a time-out. A name
// that does not resolve, a certificate, a refused login or sender, a
// refused message and the user's Stop will not.
TransactionReport::End EndOf(std::exception_ptr failure, std::string& text) {
  try {
    std::rethrow_exception(failure);
  } catch (const transport::ECanceledError& e) {
    text = e.what();
  } catch (const transport::ECertificateError& e) {
    text = e.what();
  } catch (const transport::EServerError& e) {
    text = e.what();
    if (CodeOf(text) / 100 == 4) return TransactionReport::End::Broken;
  } catch (const transport::ETimedOutError& e) {
    text = e.what();
    return TransactionReport::End::Broken;
  } catch (const transport::ESocketError& e) {
    text = e.what();
    const std::string not_found = "[" + std::to_string(platform::kWsaHostNotFound) + "]";
    if (text.rfind(not_found, 0) != 0) return TransactionReport::End::Broken;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "unexpected failure";
  }
  return TransactionReport::End::Failed;
}

class SmtpMailer : public Mailer {
 public:
  SmtpMailer() : session_(*this) { session_.SetTimeOut(120); }

  void SetSender(const std::string& name, const std::string& address) override {
    EndRun();
    session_.Message().Sender().SetName(name);
    session_.Message().Sender().SetAddress(address);
  }
  void SetServer(const std::string& server) override { session_.SetServer(server); }
  void SetTimeOut(int seconds) override { session_.SetTimeOut(seconds); }
  void SetSecurity(const SmtpSecurity& s) override {
    session_.SetSecurity(s.security);
    session_.SetTrustedCertificates(s.trusted);
    session_.SetLogin(s.user, s.password);
  }
  void SetAttachments(const std::vector<std::string>& paths) override {
    EndRun();
    mail::TmsAttList& attachments = session_.Message().Attachments();
    attachments.Clear();
    for (const auto& p : paths) attachments.AddFile(p);
  }
  void SetBody(const std::vector<std::string>& lines) override {
    EndRun();
    platform::TStringList body;
    for (const auto& l : lines) body.Add(l);
    session_.Message().SetBody(body);
  }
  void SetHtmlBody(const std::string& html) override {
    EndRun();
    session_.Message().SetHtmlBody(html);
  }
  void SetSubject(const std::string& subject) override {
    EndRun();
    session_.Message().SetSubject(subject);
  }
  void SetListHeaders(const std::vector<std::string>& lines) override {
    EndRun();
    mail::TmsHeaders& headers = session_.Message().Headers();
    headers.Clear();
    for (const auto& l : lines) headers.Add(l);
  }
  void SetEnvelope(const Envelope& envelope) override {
    mail::TmsMessage& message = session_.Message();
    message.BCC().Clear();
    message.Recipients().Clear();
    message.Recipients().AddAddress(envelope.to, "");
    for (const auto& b : envelope.bcc) message.BCC().AddAddress(b, "");
  }
  void Connect() override { session_.Connect(); }
  void Send() override {
    EndRun();
    session_.Send();
  }
  // The groups of a run differ only in their envelope: the newsletter is
  // encoded for the first and its text reused for the rest, until the run
  // ends, fails or the message is changed.
  void SendNext() override {
    session_.SetReuseBody(true);
    try {
      session_.SendNext();
    } catch (...) {
      EndRun();
      throw;
    }
  }
  TransactionReport Deliver() override {
    TransactionReport report;
    session_.SetReuseBody(true);
    session_.SetPartialDelivery(true);
    try {
      session_.SendNext();
    } catch (...) {
      EndRun();
      report.end = EndOf(std::current_exception(), report.failure);
    }
    session_.SetPartialDelivery(false);
    const auto& record = session_.LastTransaction();
    report.reached_server = !record.recipients.empty();
    for (const auto& r : record.recipients) {
      RecipientFate fate{r.address, Fate::Deferred, r.reply};
      const int recipient_class = r.code / 100;
      if (recipient_class == 5) {
        fate.fate = Fate::Refused;
      } else if (recipient_class == 2) {
        if (record.delivered) {
          fate.fate = Fate::Delivered;
        } else if (record.data_unanswered) {
          fate.fate = Fate::Unconfirmed;
          fate.reply = report.failure;
        } else if (record.refusal_code / 100 == 5) {
          fate.fate = Fate::Refused;
          fate.reply = record.refusal;
        } else {
          fate.reply = record.refusal_code != 0 ? record.refusal : report.failure;
        }
      } else if (r.code == 0) {
        fate.reply = !report.failure.empty() ? report.failure : "not asked: the server took no more recipients";
      }
      report.recipients.push_back(std::move(fate));
    }
    return report;
  }
  void Disconnect() override {
    EndRun();
    session_.Disconnect();
  }
  void Cancel() override { session_.Cancel(); }

 private:
  void EndRun() { session_.SetReuseBody(false); }

  transport::TSmtpSession session_;
};

}  // namespace

std::shared_ptr<Mailer> MakeSmtpMailer() { return std::make_shared<SmtpMailer>(); }

}  // namespace newsletter
