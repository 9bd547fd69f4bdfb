#include "vexil_net/testing/loopback_tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace vexil_net::testing {

namespace {

struct FreeKey {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct FreeCert {
  void operator()(X509* c) const { X509_free(c); }
};
struct FreeCtx {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct FreeSsl {
  void operator()(SSL* s) const { SSL_free(s); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using Cert = std::unique_ptr<X509, FreeCert>;
using Ctx = std::unique_ptr<SSL_CTX, FreeCtx>;
using Ssl = std::unique_ptr<SSL, FreeSsl>;

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "loopback tls: %s failed\n", what);
  ERR_print_errors_fp(stderr);
  std::abort();
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  require(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, value);
  X509_EXTENSION_free(ext);
}

struct CertSpec {
  const char* common_name;
  long valid_from_secs;  // from now
  long valid_until_secs;
  const char* alt_names = nullptr;  // "IP:..,DNS:.."
  bool authority = false;
};

// A certificate for `key`, signed by `issuer` with `issuer_key`, or by itself when `issuer` is
// null.
Cert make_cert(const CertSpec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key) {
  static std::atomic<long> serial{1};
  Cert cert(X509_new());
  X509* x = cert.get();
  require(X509_set_version(x, 2) == 1, "version");
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
  X509_gmtime_adj(X509_getm_notBefore(x), spec.valid_from_secs);
  X509_gmtime_adj(X509_getm_notAfter(x), spec.valid_until_secs);
  require(X509_set_pubkey(x, key) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(spec.common_name), -1, -1, 0);
  require(X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  add_extension(x, &ctx, NID_basic_constraints, spec.authority ? "critical,CA:TRUE" : "CA:FALSE");
  add_extension(x, &ctx, NID_subject_key_identifier, "hash");
  if (spec.authority) add_extension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  if (spec.alt_names) add_extension(x, &ctx, NID_subject_alt_name, spec.alt_names);
  require(X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string pem_of(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  return pem;
}

// The reason of OpenSSL's latest error; clears its error queue.
std::string last_ssl_reason() {
  unsigned long err = 0, e;
  while ((e = ERR_get_error()) != 0) err = e;
  const char* reason = err ? ERR_reason_error_string(err) : nullptr;
  return reason ? reason : "connection closed";
}

void set_timeouts(int fd, int secs) {
  timeval tv{secs, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

using ReadSome = std::function<long(char*, size_t)>;
using WriteAll = std::function<bool(const std::string&)>;

// One request whole: the head and a Content-Length body (a "100 Continue" sent when asked).
std::string read_request(const ReadSome& read, const WriteAll& write) {
  std::string request;
  size_t want = std::string::npos;
  char buf[8192];
  while (request.size() < want) {
    const long n = read(buf, sizeof buf);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
    const size_t head_end = request.find("\r\n\r\n");
    if (want != std::string::npos || head_end == std::string::npos) continue;
    const std::string head = lower(request.substr(0, head_end));
    size_t body = 0;
    if (size_t at = head.find("\r\ncontent-length:"); at != std::string::npos)
      body = std::strtoul(head.c_str() + at + 17, nullptr, 10);
    if (head.find("\r\nexpect: 100-continue") != std::string::npos)
      write("HTTP/1.1 100 Continue\r\n\r\n");
    want = head_end + 4 + body;
  }
  return request;
}

uint16_t listen_on_loopback(int& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  require(fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(fd, 16) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0,
          "listening socket");
  return ntohs(addr.sin_port);
}

}  // namespace

struct LoopbackTlsServer::State {
  Ctx ctx;
  std::string authority_pem;
  int listen_fd = -1;
  uint16_t port = 0;
  std::atomic<bool> stop{false};
  mutable std::mutex mu;
  int status = 200;
  std::string content_type = "text/plain", body = "ok";
  int handshakes = 0;
  std::vector<std::string> requests, failures;
  std::thread thread;

  void serve();
  void answer(int fd);
  std::string reply() const;
};

LoopbackTlsServer::LoopbackTlsServer(TlsCertificate certificate) : state_(new State) {
  constexpr long kDay = 24 * 60 * 60;
  Key authority_key = new_key(), key = new_key();
  Cert authority = make_cert({"Loopback Test Authority", -kDay, 30 * kDay, nullptr, true},
                             authority_key.get(), nullptr, nullptr);
  const char* here = "IP:127.0.0.1,DNS:localhost";
  Cert cert;
  switch (certificate) {
    case TlsCertificate::Valid:
      cert = make_cert({"127.0.0.1", -kDay, 30 * kDay, here}, key.get(), authority.get(),
                       authority_key.get());
      break;
    case TlsCertificate::SelfSigned:
      cert = make_cert({"127.0.0.1", -kDay, 30 * kDay, here}, key.get(), nullptr, nullptr);
      break;
    case TlsCertificate::Expired:
      cert = make_cert({"127.0.0.1", -30 * kDay, -kDay, here}, key.get(), authority.get(),
                       authority_key.get());
      break;
    case TlsCertificate::WrongHost:
      cert = make_cert({"translate.invalid", -kDay, 30 * kDay, "DNS:translate.invalid"}, key.get(),
                       authority.get(), authority_key.get());
      break;
  }
  state_->authority_pem = pem_of(authority.get());
  state_->ctx.reset(SSL_CTX_new(TLS_server_method()));
  require(state_->ctx && SSL_CTX_use_certificate(state_->ctx.get(), cert.get()) == 1 &&
              SSL_CTX_use_PrivateKey(state_->ctx.get(), key.get()) == 1,
          "server context");
  state_->port = listen_on_loopback(state_->listen_fd);
  state_->thread = std::thread([s = state_.get()] { s->serve(); });
}

LoopbackTlsServer::~LoopbackTlsServer() {
  state_->stop.store(true);
  state_->thread.join();
  ::close(state_->listen_fd);
}

uint16_t LoopbackTlsServer::port() const { return state_->port; }

std::string LoopbackTlsServer::https_url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(state_->port) + path;
}

std::string LoopbackTlsServer::http_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + path;
}

std::string LoopbackTlsServer::authority_pem() const { return state_->authority_pem; }

void LoopbackTlsServer::set_answer(int status, std::string content_type, std::string body) {
  std::lock_guard lock(state_->mu);
  state_->status = status;
  state_->content_type = std::move(content_type);
  state_->body = std::move(body);
}

int LoopbackTlsServer::handshakes_begun() const {
  std::lock_guard lock(state_->mu);
  return state_->handshakes;
}

std::vector<std::string> LoopbackTlsServer::requests() const {
  std::lock_guard lock(state_->mu);
  return state_->requests;
}

std::vector<std::string> LoopbackTlsServer::handshake_failures() const {
  std::lock_guard lock(state_->mu);
  return state_->failures;
}

std::string LoopbackTlsServer::State::reply() const {
  std::lock_guard lock(mu);
  return "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Type: " + content_type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

void LoopbackTlsServer::State::answer(int fd) {
  set_timeouts(fd, 5);
  pollfd p{fd, POLLIN, 0};
  unsigned char first = 0;
  if (::poll(&p, 1, 5000) <= 0 || ::recv(fd, &first, 1, MSG_PEEK) != 1) return;
  const auto record = [this](std::string request) {
    std::lock_guard lock(mu);
    requests.push_back(std::move(request));
  };
  if (first != 0x16) {  // not a TLS handshake record: plain HTTP
    const std::string request = read_request(
        [fd](char* b, size_t n) { return static_cast<long>(::recv(fd, b, n, 0)); },
        [fd](const std::string& s) {
          return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
        });
    record(request);
    const std::string out = reply();
    (void)!::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    return;
  }
  Ssl ssl(SSL_new(ctx.get()));
  SSL_set_fd(ssl.get(), fd);
  {
    std::lock_guard lock(mu);
    ++handshakes;
  }
  if (SSL_accept(ssl.get()) != 1) {
    std::string reason = last_ssl_reason();
    std::lock_guard lock(mu);
    failures.push_back(std::move(reason));
    return;
  }
  SSL* s = ssl.get();
  const auto write = [s](const std::string& text) {
    return SSL_write(s, text.data(), static_cast<int>(text.size())) ==
           static_cast<int>(text.size());
  };
  record(read_request(
      [s](char* b, size_t n) { return static_cast<long>(SSL_read(s, b, static_cast<int>(n))); },
      write));
  write(reply());
  SSL_shutdown(s);
  ERR_clear_error();
}

void LoopbackTlsServer::State::serve() {
  // A client that hangs up mid-answer makes the write fail, not the test process die.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!stop.load()) {
    pollfd p{listen_fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    answer(fd);
    ::close(fd);
  }
}

TlsProbe probe_tls(uint16_t port, const std::string& authority_pem, const std::string& host,
                   const std::string& path) {
  BIO* bio = BIO_new_mem_buf(authority_pem.data(), static_cast<int>(authority_pem.size()));
  Cert authority(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  require(authority != nullptr, "reading the authority");
  Ctx ctx(SSL_CTX_new(TLS_client_method()));
  require(ctx && X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx.get()), authority.get()) == 1,
          "client context");
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  require(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0,
          "connecting");
  set_timeouts(fd, 5);
  Ssl ssl(SSL_new(ctx.get()));
  SSL_set_fd(ssl.get(), fd);
  in_addr ip{};
  if (inet_pton(AF_INET, host.c_str(), &ip) == 1) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), host.c_str());
  } else {
    SSL_set1_host(ssl.get(), host.c_str());
    SSL_set_tlsext_host_name(ssl.get(), host.c_str());
  }
  TlsProbe probe;
  if (SSL_connect(ssl.get()) != 1) {
    const long verdict = SSL_get_verify_result(ssl.get());
    probe.verify_error = verdict != X509_V_OK ? X509_verify_cert_error_string(verdict)
                                              : "handshake failed: " + last_ssl_reason();
    ::close(fd);
    return probe;
  }
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  if (SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) > 0) {
    char buf[8192];
    int n;
    while ((n = SSL_read(ssl.get(), buf, sizeof buf)) > 0)
      probe.answer.append(buf, static_cast<size_t>(n));
  }
  ERR_clear_error();
  ::close(fd);
  return probe;
}

}  // namespace vexil_net::testing
