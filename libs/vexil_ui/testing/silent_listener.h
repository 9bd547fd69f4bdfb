// A local socket that listens and never takes a connection: what a start meets when the running
// instance is stopped or stuck. Closed, and its name removed, when the object goes.
#pragma once

#include <filesystem>
#include <vector>

namespace vexil_ui::testing {

class SilentListener {
 public:
  // Listens at `path` with room for `backlog` waiting connections; ok() says whether it does.
  SilentListener(const std::filesystem::path& path, int backlog);
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Takes one place of the queue with a connection that is never served: false once the queue
  // is full (at most `limit` connections are kept).
  bool take_place(size_t limit = 64);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<int> waiting_;
};

}  // namespace vexil_ui::testing
