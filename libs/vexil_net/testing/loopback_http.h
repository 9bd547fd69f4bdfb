// A one-thread HTTP/1.1 server on 127.0.0.1 for tests: records each request whole (request line,
// headers, body) and answers every one with the status it is set to. As a proxy it sees the
// absolute URI in the request line.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexil_ui::testing {

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(int status = 200);
  ~LoopbackHttpServer();

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path = "/") const;
  void set_status(int status) { status_.store(status); }
  std::vector<std::string> requests() const;

 private:
  void serve();

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> status_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace vexil_ui::testing
