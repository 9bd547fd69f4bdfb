#include "vexil_capture/sys.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "vexil_capture/content.h"

namespace vexil_capture::sys {

namespace {

// The path without its last component; none for an empty path or a root.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
  std::string s = path.native();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (s.empty() || s == "/") return std::nullopt;
  const auto slash = s.rfind('/');
  if (slash == std::string::npos) return std::filesystem::path();
  if (slash == 0) return std::filesystem::path("/");
  s.resize(slash);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return std::filesystem::path(s);
}

}  // namespace

vexil_core::Result<uint64_t, IoError> free_disk_space(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (;;) {
    struct stat st {};
    // A path with an embedded NUL cannot name a file: treat it as missing.
    const bool has_nul = at.native().find('\0') != std::string::npos;
    if (!has_nul && ::stat(at.c_str(), &st) == 0) break;
    auto parent = parent_of(at);
    if (!parent) {
      return vexil_core::Err{IoError(std::make_error_code(std::errc::no_such_file_or_directory),
                                     "no existing parent directory for disk space check")};
    }
    at = std::move(*parent);
  }
  struct statvfs vfs {};
  if (::statvfs(at.c_str(), &vfs) != 0) return vexil_core::Err{IoError::last_os_error()};
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

std::optional<int32_t> frontmost_app_pid(ContentProvider& provider) {
  return provider.frontmost_pid();
}

std::optional<int32_t> frontmost_app_pid() { return frontmost_app_pid(default_backend().provider); }

}  // namespace vexil_capture::sys
