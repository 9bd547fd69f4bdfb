// A one-thread HTTP/1.1 server on 127.0.0.1 for tests: records each request whole (request line,
// headers, body) and answers every one with the status it is set to ("ok" as the body), or with
// the route set for the request's path: a body, byte ranges (206, 416), a connection cut after
// some bytes, a stall. As a proxy it sees the absolute URI in the request line.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexil_net::testing {

struct Route {
  int status = 200;
  std::string body;
  std::vector<std::string> headers;  // extra "Name: value" lines
  // Answers "Range: bytes=N-" with 206 from N (416 when N is past the end).
  bool ranges = false;
  // A 206 that starts here instead of at the asked offset (a broken server).
  int64_t range_start_override = -1;
  // Closes the connection after this many body bytes (the header still promises all).
  uint64_t cut_after = UINT64_MAX;
  // Sends nothing for this long after `stall_after` body bytes, or until the client leaves.
  int stall_ms = 0;
  uint64_t stall_after = 0;
  // Sends the body in chunks without a Content-Length (no ranges, cuts or stalls then).
  bool chunked = false;
  // A body of this many 'x' bytes made while sending, in place of `body` (not chunked).
  uint64_t fill = 0;
  // Sends `body` as it is, with no status line or headers (a server that does not speak HTTP,
  // or one that hangs up without answering when `body` is empty).
  bool raw = false;
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(int status = 200);
  ~LoopbackHttpServer();

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path = "/") const;
  void set_status(int status) { status_.store(status); }
  // Serves `path` (without query) with `route` from now on.
  void set_route(const std::string& path, Route route);
  std::vector<std::string> requests() const;
  // Body bytes written to clients so far.
  uint64_t body_bytes_sent() const { return body_sent_.load(); }
  // The value of header `name` (case-insensitive) in request `i`, or "" when absent.
  std::string header_of(size_t i, const std::string& name) const;

 private:
  void serve();
  void answer(int fd, const std::string& request);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> status_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> body_sent_{0};
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
  std::map<std::string, Route> routes_;
  std::thread thread_;
};

}  // namespace vexil_net::testing
