#include "vexil_ui/testing/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vexil_ui::testing {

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

std::vector<std::string> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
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
    std::string reply = "HTTP/1.1 " + std::to_string(status_.load()) +
                        " Test\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    (void)!::write(fd, reply.data(), reply.size());
    ::close(fd);
  }
}

}  // namespace vexil_ui::testing
