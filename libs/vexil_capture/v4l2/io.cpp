#include "vexil_capture/v4l2/io.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vexil_capture::v4l2 {

namespace {

class SystemIo final : public V4l2Io {
 public:
  std::vector<uint32_t> video_nodes() override {
    std::vector<uint32_t> out;
    DIR* dir = opendir("/dev");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
      const char* name = e->d_name;
      if (std::strncmp(name, "video", 5) != 0 || name[5] == '\0') continue;
      uint32_t n = 0;
      bool digits = true;
      for (const char* p = name + 5; *p && digits; ++p) {
        digits = *p >= '0' && *p <= '9' && n < 100000;
        n = n * 10 + uint32_t(*p - '0');
      }
      if (digits) out.push_back(n);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
  }

  int open_node(uint32_t n) override {
    const std::string path = "/dev/video" + std::to_string(n);
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }

  void close(int fd) override { ::close(fd); }

  int ioctl(int fd, unsigned long request, void* arg) override {
    int r;
    do {
      r = ::ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : 0;
  }

  void* mmap(size_t length, int fd, off_t offset) override {
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    return p == MAP_FAILED ? nullptr : p;
  }

  void munmap(void* addr, size_t length) override { ::munmap(addr, length); }

  int poll(int fd, int timeout_ms) override {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeout_ms);
    if (r < 0) return errno == EINTR ? 0 : -errno;
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return -EIO;
    return r;
  }
};

}  // namespace

std::unique_ptr<V4l2Io> system_v4l2_io() { return std::make_unique<SystemIo>(); }

}  // namespace vexil_capture::v4l2
