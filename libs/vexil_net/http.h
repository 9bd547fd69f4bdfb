// The program's own HTTP clients (crash uploads, translation, updates) over libcurl, and the
// process-wide proxy they use. set_proxy() refreshes the proxy; agent() makes a client with the
// proxy of that moment. Proxy texts carry credentials: messages show them without the user part.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_net::http {

// libcurl's process-wide set-up, done once by the first request.
void init_curl();

// Replaces the process-wide proxy (none: libcurl's environment default).
void set_proxy(std::optional<std::string> uri);
// The proxy of the slot; carries credentials, never log it.
std::optional<std::string> current_proxy();

// Accepts "scheme://[user[:password]@]host[:port][/]" with scheme http, https, socks4, socks4a,
// socks5 or socks5h, a host name, IPv4 address or bracketed IPv6 address, and a port of 1 to
// 65535; answers what is wrong otherwise.
vexil_core::Result<void, std::string> check_proxy_uri(std::string_view uri);
// The URI without its user part ("http://u:p@h:1" gives "http://h:1").
std::string without_user_info(std::string_view uri);

// Where a client writes its one line about a refused proxy.
using LogLine = void (*)(std::string_view line);
// The lower components' sink (vexil_core::diag::SINK).
void log_to_diag(std::string_view line);

struct Response {
  long status = 0;
  std::string body;
  // The answer's Content-Type value; empty when absent.
  std::string content_type;
  // The body was cut at the client's limit (Client::read_at_most).
  bool truncated = false;
};

struct FilePart {
  std::string field;         // form field name
  std::string file_name;     // the part's file name
  std::string content_type;  // e.g. "application/json"
  std::string bytes;
};

// One part of a multipart/form-data body: a text field when `file_name` and `content_type` are
// empty, else a file.
struct FormPart {
  std::string name;
  std::string file_name;
  std::string content_type;
  std::string bytes;
};

// A form POST: the parts in order, extra "Name: value" header lines, and a cap on the answer
// body (0: none). A body over the cap fails the request and nothing of it is kept.
struct FormPost {
  std::vector<FormPart> parts;
  std::vector<std::string> headers;
  size_t max_body = 0;
};

class Client {
 public:
  // A failure carries libcurl's text, or "HTTP status N" when error statuses count as failures.
  vexil_core::Result<Response, std::string> get(const std::string& url) const;
  // POST of a multipart/form-data body with one file part.
  vexil_core::Result<Response, std::string> post_file(const std::string& url,
                                                      const FilePart& part) const;
  // POST of a multipart/form-data body of several parts. Redirects are not followed (a 3xx comes
  // back as the answer). A header line holding a control character fails before sending.
  vexil_core::Result<Response, std::string> post_form(const std::string& url,
                                                      const FormPost& form) const;

  // Keeps at most `cap` bytes of each answer body and stops reading there; the answer counts
  // as it would have, with `truncated` set. For answers whose body only informs (uploads).
  Client& read_at_most(size_t cap) {
    max_body_ = cap;
    truncate_ = true;
    return *this;
  }

  // Gives up each request once `*cancel` is set (within about a second; the failure's text is
  // libcurl's for an aborted transfer). The flag must outlive the requests.
  Client& cancelled_by(const std::atomic<bool>* cancel) {
    cancel_ = cancel;
    return *this;
  }

  // The proxy this client sends through, when one replaces libcurl's environment default.
  const std::optional<std::string>& proxy() const { return proxy_; }

 private:
  friend Client agent(unsigned timeout_secs, bool error_statuses_fail, LogLine log);
  template <class Prepare>
  vexil_core::Result<Response, std::string> perform(const std::string& url, Prepare prepare) const;

  std::optional<std::string> proxy_;
  unsigned timeout_secs_ = 30;
  bool error_statuses_fail_ = true;
  size_t max_body_ = 0;
  bool truncate_ = false;
  const std::atomic<bool>* cancel_ = nullptr;
};

// A client with a time limit for each whole request. The configured proxy wins; a configured URI
// that check_proxy_uri() refuses is logged once through `log` ("http: ignoring invalid proxy <uri
// without user part>: <reason>") and the environment's proxy applies, as without one. libcurl reads
// http_proxy, HTTPS_PROXY, ALL_PROXY (and their other-case forms) but not the upper-case
// HTTP_PROXY; the client honours that one too for http:// requests.
Client agent(unsigned timeout_secs, bool error_statuses_fail, LogLine log = log_to_diag);

}  // namespace vexil_net::http
