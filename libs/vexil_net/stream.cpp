#include "vexil_net/stream.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "vexil_core/ascii.h"
#include "vexil_net/http.h"

namespace vexil_net::http {

namespace {

struct Transfer {
  const StreamRequest* request = nullptr;
  const StreamSink* sink = nullptr;
  CURL* handle = nullptr;
  StreamHead head;
  bool head_sent = false;
  bool sink_stopped = false;
  bool too_long = false;
  uint64_t received = 0;
  std::string status_line;       // of the response being read
  std::string refused_redirect;  // where a refused redirect pointed
};

// "HTTP/1.1 302 Found" and the like: any 3xx, since libcurl follows a Location on every one of
// them (300 Multiple Choices included), not only on the usual five.
bool is_redirect(std::string_view status_line) {
  const size_t sp = status_line.find(' ');
  if (sp == std::string_view::npos || sp + 4 > status_line.size()) return false;
  const std::string_view code = status_line.substr(sp + 1, 3);
  return code[0] == '3' && code[1] >= '0' && code[1] <= '9' && code[2] >= '0' && code[2] <= '9';
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Header lines of every response pass here; a status line starts a new response (redirects).
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (starts_with_nocase(line, "HTTP/")) {
    t->head.range_start.reset();
    t->status_line = line;
  } else if (starts_with_nocase(line, "location:") && is_redirect(t->status_line)) {
    // A redirect is followed only to the same scheme, host and port as the request.
    std::string_view v = line.substr(9);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' '))
      v.remove_suffix(1);
    char* here = nullptr;
    curl_easy_getinfo(t->handle, CURLINFO_EFFECTIVE_URL, &here);
    const Origin to = origin_of(std::string(v), here ? here : t->request->url);
    const Origin from = origin_of(t->request->url);
    if (to.host.empty() || to.scheme != from.scheme || to.host != from.host ||
        to.port != from.port) {
      t->refused_redirect = to.host.empty() ? std::string(v) : to.scheme + "://" + to.host;
      return 0;
    }
  } else if (starts_with_nocase(line, "content-range:")) {
    std::string_view v = line.substr(14);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    if (starts_with_nocase(v, "bytes ")) {
      v.remove_prefix(6);
      uint64_t start = 0;
      size_t i = 0;
      while (i < v.size() && v[i] >= '0' && v[i] <= '9' && i < 19)
        start = start * 10 + static_cast<uint64_t>(v[i++] - '0');
      if (i > 0 && i < v.size() && v[i] == '-') t->head.range_start = start;
    }
  }
  return size * count;
}

bool send_head(Transfer* t) {
  if (t->head_sent) return true;
  t->head_sent = true;
  curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &t->head.status);
  if (t->sink->on_head && !t->sink->on_head(t->head)) {
    t->sink_stopped = true;
    return false;
  }
  return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!send_head(t)) return 0;
  t->received += n;
  if (t->request->max_body != 0 && t->received > t->request->max_body) {
    t->too_long = true;
    return 0;
  }
  if (t->sink->on_chunk && !t->sink->on_chunk(std::string_view(data, n))) {
    t->sink_stopped = true;
    return 0;
  }
  return n;
}

}  // namespace

Origin origin_of(const std::string& url, const std::string& base) {
  Origin o;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u) return o;
  if (!base.empty() && curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return o;
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return o;
  const auto part = [&](CURLUPart which, unsigned flags) {
    char* text = nullptr;
    std::string out;
    if (curl_url_get(u.get(), which, &text, flags) == CURLUE_OK && text != nullptr) out = text;
    curl_free(text);
    return out;
  };
  o.scheme = part(CURLUPART_SCHEME, 0);
  o.host = part(CURLUPART_HOST, 0);
  o.port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  o.scheme = vexil_core::ascii::lower(o.scheme);
  o.host = vexil_core::ascii::lower(o.host);
  return o;
}

bool is_loopback_http(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool loopback = false;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    std::string_view s(scheme), h(host);
    loopback = s == "http" && (h == "127.0.0.1" || h == "[::1]");
  }
  curl_free(scheme);
  curl_free(host);
  return loopback;
}

bool allowed_address(const std::string& url) {
  if (is_loopback_http(url)) return true;
  const Origin o = origin_of(url);
  return o.scheme == "https" && !o.host.empty();
}

vexil_core::Result<StreamHead, StreamError> stream_get(const StreamRequest& request,
                                                       const StreamSink& sink) {
  using vexil_core::Err;
  init_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              curl_multi_cleanup);
  if (!easy || !multi)
    return Err{StreamError{StreamError::Kind::Network, "cannot create an HTTP request", 0}};
  CURL* h = easy.get();
  Transfer t;
  t.request = &request;
  t.sink = &sink;
  t.handle = h;

  if (!allowed_address(request.url))
    return Err{StreamError{StreamError::Kind::Network, "only https addresses are allowed", 0}};
  const char* protocols = is_loopback_http(request.url) ? "http,https" : "https";
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_time.count()));
  if (request.timeout.count() > 0)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  if (request.max_body != 0)
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
  if (request.proxy && !request.proxy->empty() && check_proxy_uri(*request.proxy).ok())
    curl_easy_setopt(h, CURLOPT_PROXY, request.proxy->c_str());

  curl_slist* headers = nullptr;
  for (const auto& line : request.headers) headers = curl_slist_append(headers, line.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                          curl_slist_free_all);
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

  // The multi interface waits at most 100 ms at a time, so a cancel is seen at once even while
  // the server sends nothing.
  curl_multi_add_handle(multi.get(), h);
  CURLcode result = CURLE_OK;
  bool cancelled = false;
  for (;;) {
    if (request.cancel && request.cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      break;
    }
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi.get(), &running);
    if (mc != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
  }
  curl_multi_remove_handle(multi.get(), h);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (cancelled) return Err{StreamError{StreamError::Kind::Cancelled, "cancelled", status}};
  if (!t.refused_redirect.empty())
    return Err{StreamError{StreamError::Kind::Network,
                           "redirect to another address refused: " + t.refused_redirect, status}};
  if (t.sink_stopped) return Err{StreamError{StreamError::Kind::Sink, "stopped", status}};
  if (t.too_long || result == CURLE_FILESIZE_EXCEEDED)
    return Err{StreamError{
        StreamError::Kind::Network,
        "response body longer than " + std::to_string(request.max_body) + " bytes", status}};
  if (result != CURLE_OK)
    return Err{StreamError{StreamError::Kind::Network,
                           std::string(error[0] ? error : curl_easy_strerror(result)), status}};
  if (!send_head(&t)) return Err{StreamError{StreamError::Kind::Sink, "stopped", status}};
  return t.head;
}

}  // namespace vexil_net::http
