#include "vexil_net/http.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "vexil_core/ascii.h"
#include "vexil_core/diag.h"

namespace vexil_net::http {

namespace {

std::mutex g_proxy_mu;
std::optional<std::string> g_proxy;

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// The body so far and its cap (0: none); counted here because a chunked answer has no length.
struct BodySink {
  std::string* body;
  size_t cap = 0;
  bool over = false;
  bool keep_head = false;  // keep the first `cap` bytes instead of failing
};

// libcurl asks while the transfer lasts (about once a second when nothing moves): non-zero ends it.
int stop_when_cancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  if (sink->cap != 0 && n > sink->cap - sink->body->size()) {
    sink->over = true;
    if (sink->keep_head)
      sink->body->append(data, sink->cap - sink->body->size());
    else
      sink->body->clear();
    return 0;  // ends the transfer with a write error
  }
  sink->body->append(data, n);
  return n;
}

// Header values are copied from the answer only when made of visible ASCII, spaces and tabs.
bool printable_header(std::string_view value) {
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c >= 0x7F) return false;
  return true;
}

// A header line holding a control character other than tab is never sent.
bool sendable_header(std::string_view line) {
  for (unsigned char c : line)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

}  // namespace

void log_to_diag(std::string_view line) { vexil_core::diag::SINK.log(line); }

void set_proxy(std::optional<std::string> uri) {
  std::lock_guard lock(g_proxy_mu);
  g_proxy = std::move(uri);
}

std::optional<std::string> current_proxy() {
  std::lock_guard lock(g_proxy_mu);
  return g_proxy;
}

std::string without_user_info(std::string_view uri) {
  size_t authority = uri.find("://");
  authority = authority == std::string_view::npos ? 0 : authority + 3;
  size_t end = uri.find('/', authority);
  std::string_view head = uri.substr(0, end);
  size_t at = head.rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(uri);
  return std::string(uri.substr(0, authority)) + std::string(uri.substr(at + 1));
}

vexil_core::Result<void, std::string> check_proxy_uri(std::string_view uri) {
  using vexil_core::Err;
  for (char c : uri)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return Err{std::string("white space or control character")};
  size_t sep = uri.find("://");
  if (sep == std::string_view::npos) return Err{std::string("missing scheme")};
  const std::string scheme = vexil_core::ascii::lower(uri.substr(0, sep));
  if (scheme != "http" && scheme != "https" && scheme != "socks4" && scheme != "socks4a" &&
      scheme != "socks5" && scheme != "socks5h")
    return Err{"unsupported proxy scheme \"" + scheme + "\""};
  std::string_view rest = uri.substr(sep + 3);
  size_t slash = rest.find('/');
  if (slash != std::string_view::npos && slash + 1 != rest.size())
    return Err{std::string("a proxy has no path")};
  std::string_view authority = rest.substr(0, slash);
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return Err{std::string("unclosed IPv6 address")};
    host = authority.substr(1, close - 1);
    for (char c : host)
      if (!(is_alnum(c) || c == ':' || c == '.' || c == '%'))
        return Err{std::string("invalid IPv6 address")};
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return Err{std::string("invalid text after the host")};
      port = after.substr(1);
      if (port.empty()) return Err{std::string("empty port")};
    }
  } else {
    size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return Err{std::string("empty port")};
    }
    for (char c : host)
      if (!(is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%'))
        return Err{std::string("invalid character in host")};
  }
  if (host.empty()) return Err{std::string("missing host")};
  if (!port.empty()) {
    if (port.size() > 5) return Err{std::string("invalid port")};
    unsigned value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return Err{std::string("invalid port")};
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return Err{std::string("invalid port")};
  }
  return {};
}

Client agent(unsigned timeout_secs, bool error_statuses_fail, LogLine log) {
  Client client;
  client.timeout_secs_ = timeout_secs;
  client.error_statuses_fail_ = error_statuses_fail;
  if (auto uri = current_proxy(); uri && !uri->empty()) {
    if (auto checked = check_proxy_uri(*uri); checked.ok()) {
      client.proxy_ = std::move(*uri);
    } else {
      log("http: ignoring invalid proxy " + without_user_info(*uri) + ": " + checked.error());
    }
  }
  return client;
}

namespace {

// A request's thread gives back what the TLS library keeps for it (its error queue, its random
// generator) once the request is done, not only when the thread ends: the worker pools' threads
// outlive their requests, and one still held at exit leaves that state unfreed.
struct TlsThreadState {
  ~TlsThreadState() { OPENSSL_thread_stop(); }
};

}  // namespace

template <class Prepare>
vexil_core::Result<Response, std::string> Client::perform(const std::string& url,
                                                          Prepare prepare) const {
  init_curl();
  // Before the handle: it is let go after the handle is cleaned up.
  const TlsThreadState release_after;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return vexil_core::Err{std::string("cannot create an HTTP request")};
  CURL* h = curl.get();
  Response response;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeout_secs_));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are never followed: a 3xx comes back as the answer.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
  BodySink sink{&response.body, max_body_, false, truncate_};
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  if (cancel_ != nullptr) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stop_when_cancelled);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
  }

  std::optional<std::string> proxy = proxy_;
  if (!proxy && vexil_core::ascii::lower(url.substr(0, 7)) == "http://" && !env("http_proxy"))
    proxy = env("HTTP_PROXY");
  if (proxy) curl_easy_setopt(h, CURLOPT_PROXY, proxy->c_str());

  curl_mime* mime = prepare(h);
  CURLcode code = curl_easy_perform(h);
  if (mime) curl_mime_free(mime);
  if (sink.over && !truncate_) return vexil_core::Err{std::string("answer body over the limit")};
  response.truncated = sink.over;
  if (code != CURLE_OK && !(sink.over && code == CURLE_WRITE_ERROR))
    return vexil_core::Err{std::string(error[0] ? error : curl_easy_strerror(code))};
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  const char* type = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr &&
      printable_header(type))
    response.content_type = type;
  if (error_statuses_fail_ && response.status >= 400)
    return vexil_core::Err{"HTTP status " + std::to_string(response.status)};
  return response;
}

vexil_core::Result<Response, std::string> Client::get(const std::string& url) const {
  return perform(url, [](CURL* h) -> curl_mime* {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    return nullptr;
  });
}

vexil_core::Result<Response, std::string> Client::post_file(const std::string& url,
                                                            const FilePart& part) const {
  return perform(url, [&](CURL* h) -> curl_mime* {
    curl_mime* mime = curl_mime_init(h);
    curl_mimepart* p = curl_mime_addpart(mime);
    curl_mime_name(p, part.field.c_str());
    curl_mime_filename(p, part.file_name.c_str());
    curl_mime_type(p, part.content_type.c_str());
    curl_mime_data(p, part.bytes.data(), part.bytes.size());
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
    return mime;
  });
}

vexil_core::Result<Response, std::string> Client::post_form(const std::string& url,
                                                            const FormPost& form) const {
  for (const auto& line : form.headers)
    if (!sendable_header(line)) return vexil_core::Err{std::string("invalid header value")};
  Client capped = *this;
  capped.max_body_ = form.max_body;
  curl_slist* headers = nullptr;
  for (const auto& line : form.headers) headers = curl_slist_append(headers, line.c_str());
  // No "Expect: 100-continue" round before the body.
  headers = curl_slist_append(headers, "Expect:");
  auto result = capped.perform(url, [&](CURL* h) -> curl_mime* {
    curl_mime* mime = curl_mime_init(h);
    for (const auto& part : form.parts) {
      curl_mimepart* p = curl_mime_addpart(mime);
      curl_mime_name(p, part.name.c_str());
      if (!part.file_name.empty()) curl_mime_filename(p, part.file_name.c_str());
      if (!part.content_type.empty()) curl_mime_type(p, part.content_type.c_str());
      curl_mime_data(p, part.bytes.data(), part.bytes.size());
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    return mime;
  });
  curl_slist_free_all(headers);
  return result;
}

}  // namespace vexil_net::http
