#include "transport/tls.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>

#include "platform/winsock.h"
#include "platform/winsock_errors.h"

namespace transport {

struct TlsContext {
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  ~TlsContext() {
    if (ssl) SSL_free(ssl);  // frees the socket BIO with it
    if (ctx) SSL_CTX_free(ctx);
  }
};

namespace {

TTlsChannel* ChannelOf(BIO* bio) { return static_cast<TTlsChannel*>(BIO_get_data(bio)); }

int BioRead(BIO* bio, char* buffer, int length) {
  BIO_clear_retry_flags(bio);
  bool retry = false;
  const int n = ChannelOf(bio)->SocketRead(buffer, length, retry);
  if (retry) BIO_set_retry_read(bio);
  return n;
}

int BioWrite(BIO* bio, const char* data, int length) {
  BIO_clear_retry_flags(bio);
  bool retry = false;
  const int n = ChannelOf(bio)->SocketWrite(data, length, retry);
  if (retry) BIO_set_retry_write(bio);
  return n;
}

long BioCtrl(BIO* bio, int command, long, void*) {
  // The library flushes after each flight of handshake messages; our
  // writes go straight to the socket, so there is never anything to flush.
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioPuts(BIO* bio, const char* text) {
  return BioWrite(bio, text, static_cast<int>(std::char_traits<char>::length(text)));
}

// A BIO over the sockets gate rather than the library's own socket BIO:
// its sends use MSG_NOSIGNAL (a server that hangs up must not kill the
// program with SIGPIPE) and the gate's rules hold for encrypted bytes too.
BIO_METHOD* GateBioMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "penwright sockets gate");
    if (m) {
      BIO_meth_set_read(m, BioRead);
      BIO_meth_set_write(m, BioWrite);
      BIO_meth_set_puts(m, BioPuts);
      BIO_meth_set_ctrl(m, BioCtrl);
    }
    return m;
  }();
  return method;
}

int VerifyCallback(int ok, X509_STORE_CTX* store) {
  if (!ok) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (auto* channel = ssl ? static_cast<TTlsChannel*>(SSL_get_app_data(ssl)) : nullptr)
      channel->NoteVerifyError(X509_STORE_CTX_get_error(store));
  }
  // The handshake goes on whatever the check found, so the certificate can
  // be shown and perhaps trusted by its fingerprint; the socket refuses to
  // speak over a connection whose check failed unless it is.
  return 1;
}

// The library's reason for its most recent error, and the queue emptied.
std::string LibraryReason() {
  unsigned long last = 0;
  while (const unsigned long e = ERR_get_error()) last = e;
  if (last == 0) return "unknown error";
  if (const char* reason = ERR_reason_error_string(last)) return reason;
  char text[256];
  ERR_error_string_n(last, text, sizeof text);
  return text;
}

std::string NameText(const X509_NAME* name) {
  if (!name) return "";
  BIO* mem = BIO_new(BIO_s_mem());
  if (!mem) return "";
  // RFC 2253 order and escapes, but UTF-8 kept as it is.
  X509_NAME_print_ex(mem, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long n = BIO_get_mem_data(mem, &data);
  std::string text(data, static_cast<size_t>(n > 0 ? n : 0));
  BIO_free(mem);
  return text;
}

std::string TimeText(const ASN1_TIME* time) {
  std::tm tm{};
  if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

std::string HexPairs(const unsigned char* bytes, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    if (i) text += ':';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

bool IsNumericAddress(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

std::string NormalizeFingerprint(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else if (c != ':' && c != ' ' && c != '\t' && c != '-')
      return "";
  }
  if (digits.size() != 2 * 32) return "";
  std::string out;
  for (size_t i = 0; i < digits.size(); i += 2) {
    if (i) out += ':';
    out.append(digits, i, 2);
  }
  return out;
}

bool IsTrustedFingerprint(const std::string& fingerprint, const std::vector<std::string>& trusted) {
  const std::string wanted = NormalizeFingerprint(fingerprint);
  if (wanted.empty()) return false;
  for (const auto& entry : trusted)
    if (NormalizeFingerprint(entry) == wanted) return true;
  return false;
}

TTlsChannel::TTlsChannel() = default;
TTlsChannel::~TTlsChannel() = default;

std::string TTlsChannel::Setup(int fd, const std::string& host, const std::string& ca_file) {
  fd_ = fd;
  host_ = host;
  host_is_address_ = IsNumericAddress(host);
  ERR_clear_error();
  ctx_ = std::make_unique<TlsContext>();
  ctx_->ctx = SSL_CTX_new(TLS_client_method());
  BIO_METHOD* method = GateBioMethod();
  if (!ctx_->ctx || !method) return LibraryReason();
  SSL_CTX* ctx = ctx_->ctx;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Servers often hang up after QUIT without a TLS goodbye; the dialogue
  // itself says where a reply or an answer ends, so that is no truncation.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // A machine without a system store can still trust a CA file or a
  // fingerprint; the check then says what it misses.
  SSL_CTX_set_default_verify_paths(ctx);
  ERR_clear_error();
  if (!ca_file.empty() && SSL_CTX_load_verify_locations(ctx, ca_file.c_str(), nullptr) != 1) {
    ERR_clear_error();
    return "the CA file " + ca_file + " cannot be read";
  }
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyCallback);

  ctx_->ssl = SSL_new(ctx);
  BIO* bio = ctx_->ssl ? BIO_new(method) : nullptr;
  if (!bio) return LibraryReason();
  BIO_set_data(bio, this);
  BIO_set_init(bio, 1);
  SSL* ssl = ctx_->ssl;
  SSL_set_bio(ssl, bio, bio);
  SSL_set_app_data(ssl, this);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (host_is_address_) {
    // An address is checked against the certificate's IP names and, as
    // the standard says, never sent as a server name.
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set1_host(ssl, host.c_str());
  }
  SSL_set_connect_state(ssl);
  return "";
}

int TTlsChannel::SocketRead(char* buffer, int length, bool& retry) {
  try {
    const ssize_t n = platform::Winsock().recv(fd_, buffer, static_cast<size_t>(length));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) {
      eof_ = true;
      return 0;
    }
    const int err = platform::Winsock().WSAGetLastError();
    if (err == platform::kWsaWouldBlock) {
      retry = true;
    } else {
      socket_error_ = err;
    }
  } catch (...) {
    gate_failure_ = std::current_exception();
  }
  return -1;
}

int TTlsChannel::SocketWrite(const char* data, int length, bool& retry) {
  try {
    const ssize_t n = platform::Winsock().send(fd_, data, static_cast<size_t>(length));
    if (n >= 0) return static_cast<int>(n);
    const int err = platform::Winsock().WSAGetLastError();
    if (err == platform::kWsaWouldBlock) {
      retry = true;
    } else {
      socket_error_ = err;
    }
  } catch (...) {
    gate_failure_ = std::current_exception();
  }
  return -1;
}

std::exception_ptr TTlsChannel::TakeGateFailure() {
  auto failure = gate_failure_;
  gate_failure_ = nullptr;
  return failure;
}

void TTlsChannel::NoteVerifyError(int error) {
  if (verify_error_ == 0) verify_error_ = error;
}

TTlsChannel::Step TTlsChannel::Result(int ret) {
  const int error = SSL_get_error(ctx_->ssl, ret);
  switch (error) {
    case SSL_ERROR_WANT_READ:
      ERR_clear_error();
      return Step::WantRead;
    case SSL_ERROR_WANT_WRITE:
      ERR_clear_error();
      return Step::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
      ERR_clear_error();
      return Step::Closed;
    default:
      break;
  }
  failed_ = true;
  error_text_ = LibraryReason();
  // A server that hangs up shows as a library error at some points of the
  // handshake; what happened is that it hung up.
  if (socket_error_ == 0 && eof_ && !gate_failure_) return Step::Closed;
  return Step::Failed;
}

TTlsChannel::Step TTlsChannel::Handshake() {
  ERR_clear_error();
  const int ret = SSL_do_handshake(ctx_->ssl);
  if (ret != 1) return Result(ret);
  const X509* cert = SSL_get0_peer_certificate(ctx_->ssl);
  if (!cert) {
    verify_failure_ = "the server showed no certificate";
  } else if (verify_error_ == X509_V_ERR_HOSTNAME_MISMATCH || verify_error_ == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    verify_failure_ = "it is not issued for " + host_;
  } else if (verify_error_ != 0) {
    verify_failure_ = X509_verify_cert_error_string(verify_error_);
  }
  return Step::Done;
}

TTlsChannel::Step TTlsChannel::Read(char* buffer, size_t length, size_t& got) {
  got = 0;
  ERR_clear_error();
  const int ret = SSL_read(ctx_->ssl, buffer, static_cast<int>(std::min<size_t>(length, INT_MAX)));
  if (ret > 0) {
    got = static_cast<size_t>(ret);
    return Step::Done;
  }
  return Result(ret);
}

TTlsChannel::Step TTlsChannel::Write(const char* data, size_t length, size_t& put) {
  put = 0;
  if (length == 0) return Step::Done;
  ERR_clear_error();
  const int ret = SSL_write(ctx_->ssl, data, static_cast<int>(std::min<size_t>(length, INT_MAX)));
  if (ret > 0) {
    put = static_cast<size_t>(ret);
    return Step::Done;
  }
  return Result(ret);
}

bool TTlsChannel::HasPending() const { return ctx_ && ctx_->ssl && SSL_pending(ctx_->ssl) > 0; }

void TTlsChannel::Shutdown() noexcept {
  if (!ctx_ || !ctx_->ssl || failed_ || !SSL_is_init_finished(ctx_->ssl)) return;
  ERR_clear_error();
  SSL_shutdown(ctx_->ssl);
  ERR_clear_error();
  gate_failure_ = nullptr;
}

TPeerCertificate TTlsChannel::Certificate() const {
  TPeerCertificate info;
  X509* cert = ctx_ && ctx_->ssl ? SSL_get0_peer_certificate(ctx_->ssl) : nullptr;
  if (!cert) return info;
  info.Subject = NameText(X509_get_subject_name(cert));
  info.Issuer = NameText(X509_get_issuer_name(cert));
  info.ValidFrom = TimeText(X509_get0_notBefore(cert));
  info.ValidUntil = TimeText(X509_get0_notAfter(cert));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(cert, EVP_sha256(), digest, &length) == 1) info.Fingerprint = HexPairs(digest, length);
  return info;
}

}  // namespace transport
