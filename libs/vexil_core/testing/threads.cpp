#include "vexil_core/testing/threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "vexil_core/thread.h"

namespace vexil_core::testing {

namespace {

// The state letter of /proc/self/task/<id>/stat ('R' running, 'S' or 'D' asleep), or 0. The
// name in parentheses may hold spaces and parentheses: the state follows the last ')'.
char state_of(const std::filesystem::path& task) {
  std::ifstream stat(task / "stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return 0;
  return line[close + 2];
}

bool asleep(char state) { return state == 'S' || state == 'D'; }

template <class Fn>
size_t count_named(std::string_view name, Fn&& also) {
  const std::string want = os_thread_name(name);
  size_t count = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == want && also(task.path())) ++count;
  }
  return count;
}

}  // namespace

size_t threads_named(std::string_view name) {
  return count_named(name, [](const std::filesystem::path&) { return true; });
}

size_t threads_named_asleep(std::string_view name) {
  return count_named(name,
                     [](const std::filesystem::path& task) { return asleep(state_of(task)); });
}

long this_thread_id() { return static_cast<long>(::syscall(SYS_gettid)); }

bool thread_asleep(long id) {
  return asleep(state_of(std::filesystem::path("/proc/self/task") / std::to_string(id)));
}

}  // namespace vexil_core::testing
