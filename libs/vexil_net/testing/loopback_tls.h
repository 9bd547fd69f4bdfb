// A one-thread HTTPS server on 127.0.0.1 for tests, with a key and certificate made in memory when
// it starts: one valid for the address from a certificate authority made with it, or one with a
// flaw (signed by itself, expired, for another host). The same port answers plain HTTP too, so a
// test can show that a client which fails over TLS reaches the server and reads its answer.
// Every request gets the one answer set (200 "ok" until set_answer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexil_net::testing {

enum class TlsCertificate : uint8_t {
  // Issued by the server's own authority for 127.0.0.1 and localhost, valid now.
  Valid,
  // For 127.0.0.1, signed with its own key.
  SelfSigned,
  // Issued by the server's authority for 127.0.0.1; its validity ended a day ago.
  Expired,
  // Issued by the server's authority, valid now, for "translate.invalid" only.
  WrongHost,
};

class LoopbackTlsServer {
 public:
  explicit LoopbackTlsServer(TlsCertificate certificate);
  ~LoopbackTlsServer();

  uint16_t port() const;
  // "https://127.0.0.1:<port>" and "http://127.0.0.1:<port>", followed by `path`.
  std::string https_url(const std::string& path = "/") const;
  std::string http_url(const std::string& path = "/") const;
  // The certificate of the server's authority, PEM: what a client must trust to accept Valid.
  std::string authority_pem() const;

  void set_answer(int status, std::string content_type, std::string body);

  // Connections that began a TLS handshake, and requests answered (over TLS or plain HTTP).
  int handshakes_begun() const;
  std::vector<std::string> requests() const;
  // Why each failed handshake failed, as OpenSSL tells it ("tlsv1 alert unknown ca", ...).
  std::vector<std::string> handshake_failures() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A TLS client for checking a server's certificate: trusts only `authority_pem`, checks the
// certificate against `host` (a name or an IP address), and GETs `path` from 127.0.0.1:`port`.
struct TlsProbe {
  // OpenSSL's verification error ("certificate has expired", ...); empty when the certificate
  // was accepted.
  std::string verify_error;
  // The whole answer (status line, headers, body) when the certificate was accepted.
  std::string answer;
};
TlsProbe probe_tls(uint16_t port, const std::string& authority_pem, const std::string& host,
                   const std::string& path = "/");

}  // namespace vexil_net::testing
