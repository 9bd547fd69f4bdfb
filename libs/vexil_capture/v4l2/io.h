// The system calls of the V4L2 backend behind one seam, so the backend's real code runs against a
// scripted device in tests (test machines have no camera). Failures come back as -errno.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexil_capture::v4l2 {

class V4l2Io {
 public:
  virtual ~V4l2Io() = default;
  // The numbers N of the /dev/videoN nodes, ascending.
  virtual std::vector<uint32_t> video_nodes() = 0;
  // A descriptor of /dev/videoN (read-write, non-blocking), or -errno.
  virtual int open_node(uint32_t n) = 0;
  virtual void close(int fd) = 0;
  // 0 or -errno; EINTR is retried.
  virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
  // The mapping of a driver buffer, or null.
  virtual void* mmap(size_t length, int fd, off_t offset) = 0;
  virtual void munmap(void* addr, size_t length) = 0;
  // > 0 when a frame is ready, 0 after `timeout_ms` without one, or -errno.
  virtual int poll(int fd, int timeout_ms) = 0;
};

// The real system calls.
std::unique_ptr<V4l2Io> system_v4l2_io();

}  // namespace vexil_capture::v4l2
