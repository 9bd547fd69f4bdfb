#include "vexil_core/testing/threads.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "vexil_core/thread.h"

namespace vexil_core::testing {

size_t threads_named(std::string_view name) {
  const std::string want = os_thread_name(name);
  size_t count = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == want) ++count;
  }
  return count;
}

}  // namespace vexil_core::testing
