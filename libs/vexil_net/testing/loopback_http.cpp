#include "vexil_net/testing/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vexil_net::testing {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string find_header(const std::string& request, const std::string& name) {
  const std::string low = lower(request);
  const std::string key = "\r\n" + lower(name) + ":";
  size_t at = low.find(key);
  size_t head_end = low.find("\r\n\r\n");
  if (at == std::string::npos || at >= head_end) return "";
  size_t start = at + key.size();
  while (start < request.size() && request[start] == ' ') ++start;
  size_t end = request.find("\r\n", start);
  return request.substr(start, end - start);
}

// Writes all of `data`; false once the client has gone.
bool send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Waits `ms`, or less when the client closes its side or the server stops.
void stall(int fd, int ms, const std::atomic<bool>& stop) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop.load() && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char b;
      if (::recv(fd, &b, 1, MSG_PEEK) <= 0) return;
    }
  }
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 416:
      return "Range Not Satisfiable";
    default:
      return "Test";
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(int status) : status_(status) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    std::abort();
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop_.store(true);
  thread_.join();
  ::close(listen_fd_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::set_route(const std::string& path, Route route) {
  std::lock_guard lock(mu_);
  routes_[path] = std::move(route);
}

std::vector<std::string> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::string LoopbackHttpServer::header_of(size_t i, const std::string& name) const {
  std::lock_guard lock(mu_);
  return i < requests_.size() ? find_header(requests_[i], name) : "";
}

void LoopbackHttpServer::answer(int fd, const std::string& request) {
  // The path of the request line, without the query.
  std::string path;
  if (size_t sp = request.find(' '); sp != std::string::npos) {
    size_t end = request.find(' ', sp + 1);
    path = request.substr(sp + 1, end - sp - 1);
    if (size_t q = path.find('?'); q != std::string::npos) path.resize(q);
  }
  std::optional<Route> route;
  {
    std::lock_guard lock(mu_);
    if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
  }
  if (!route) {
    std::string reply = "HTTP/1.1 " + std::to_string(status_.load()) +
                        " Test\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    send_all(fd, reply.data(), reply.size());
    return;
  }
  const Route& r = *route;
  if (r.raw) {
    send_all(fd, r.body.data(), r.body.size());
    return;
  }
  if (r.chunked) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
                       "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n";
    for (const auto& h : r.headers) head += h + "\r\n";
    head += "\r\n";
    if (!send_all(fd, head.data(), head.size())) return;
    for (size_t at = 0; at < r.body.size(); at += 65536) {
      const size_t n = std::min<size_t>(65536, r.body.size() - at);
      char size_line[32];
      const int len = std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
      if (!send_all(fd, size_line, static_cast<size_t>(len)) ||
          !send_all(fd, r.body.data() + at, n) || !send_all(fd, "\r\n", 2))
        return;
    }
    send_all(fd, "0\r\n\r\n", 5);
    return;
  }
  int status = r.status;
  uint64_t start = 0;
  const uint64_t total = r.fill != 0 ? r.fill : r.body.size();
  std::string extra;
  const std::string range = find_header(request, "Range");
  if (r.ranges && status == 200 && range.rfind("bytes=", 0) == 0) {
    uint64_t from = std::strtoull(range.c_str() + 6, nullptr, 10);
    if (from >= total) {
      status = 416;
      extra = "Content-Range: bytes */" + std::to_string(total) + "\r\n";
      start = total;
    } else {
      status = 206;
      start = r.range_start_override >= 0 ? static_cast<uint64_t>(r.range_start_override) : from;
      extra = "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(total - 1) +
              "/" + std::to_string(total) + "\r\n";
    }
  }
  const uint64_t length = status == 416 ? 0 : total - start;
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                     "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n" +
                     extra;
  for (const auto& h : r.headers) head += h + "\r\n";
  head += "\r\n";
  if (!send_all(fd, head.data(), head.size())) return;
  const std::string filler = r.fill != 0 ? std::string(1 << 20, 'x') : std::string();
  uint64_t sent = 0;
  const auto body_at = [&](uint64_t at) {
    return r.fill != 0 ? filler.data() : r.body.data() + start + at;
  };
  const uint64_t limit = std::min<uint64_t>(length, r.cut_after);
  bool stalled = r.stall_ms <= 0;
  while (sent < limit) {
    if (!stalled && sent >= r.stall_after) {
      stall(fd, r.stall_ms, stop_);
      stalled = true;
    }
    uint64_t piece = std::min<uint64_t>(limit - sent, 1 << 20);
    if (!stalled) piece = std::min(piece, r.stall_after - sent);
    if (!send_all(fd, body_at(sent), piece)) return;
    sent += piece;
    body_sent_ += piece;
  }
  if (!stalled) stall(fd, r.stall_ms, stop_);
}

void LoopbackHttpServer::serve() {
  while (!stop_.load()) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string request;
    size_t want = std::string::npos;
    char buf[8192];
    while (request.size() < want) {
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, 2000) <= 0) break;
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
      size_t head_end = request.find("\r\n\r\n");
      if (want == std::string::npos && head_end != std::string::npos) {
        size_t body = 0;
        // Header names are case-insensitive; libcurl writes "Content-Length".
        if (size_t cl = request.find("Content-Length: "); cl != std::string::npos && cl < head_end)
          body = std::strtoul(request.c_str() + cl + 16, nullptr, 10);
        if (request.find("Expect: 100-continue") < head_end) {
          const char cont[] = "HTTP/1.1 100 Continue\r\n\r\n";
          (void)!::write(fd, cont, sizeof cont - 1);
        }
        want = head_end + 4 + body;
      }
    }
    {
      std::lock_guard lock(mu_);
      requests_.push_back(request);
    }
    answer(fd, request);
    ::close(fd);
  }
}

}  // namespace vexil_net::testing
