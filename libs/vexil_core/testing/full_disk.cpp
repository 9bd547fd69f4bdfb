#include "vexil_core/testing/full_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vexil_core::testing {

namespace {

// What the child answers when it could not set the file system up.
constexpr int kRefused = 77;
constexpr int kThrew = 70;

}  // namespace

std::optional<int> in_small_file_system(const std::filesystem::path& dir, size_t bytes,
                                        const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // The mounts below stay in this child's namespace; none propagates back.
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(kRefused);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kRefused);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      ::_exit(kRefused);
    int status = kThrew;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (!WIFEXITED(status)) return kThrew;
  if (WEXITSTATUS(status) == kRefused) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace vexil_core::testing
