#include "vexil_ui/windows/screenshots/pin/drag_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_core/app_dirs.h"

namespace vexil_ui::windows::screenshots::pin {

namespace stdfs = std::filesystem;

stdfs::path drag_folder() { return vexil_core::app_dirs::runtime() / "drag"; }

vexil_core::Result<void, std::string> prepare_drag_folder(const stdfs::path& folder) {
  std::error_code ec;
  stdfs::create_directories(folder, ec);
  if (ec) return vexil_core::Err(ec.message());
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return vexil_core::Err(std::string(std::strerror(errno)));
  if (!S_ISDIR(st.st_mode)) return vexil_core::Err(std::string("not a folder"));
  if (st.st_uid != ::getuid()) return vexil_core::Err(std::string("folder of another user"));
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return vexil_core::Err(std::string(std::strerror(errno)));
  return {};
}

vexil_core::Result<stdfs::path, std::string> write_drag_file(const stdfs::path& folder,
                                                             std::span<const uint8_t> bytes) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const stdfs::path path = vexil_app::screenshot::next_pin_drag_path(folder);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return vexil_core::Err(std::string(std::strerror(errno)));
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string error = std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return vexil_core::Err(error);
      }
      done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
      ::unlink(path.c_str());
      return vexil_core::Err(std::string(std::strerror(errno)));
    }
    return path;
  }
  return vexil_core::Err(std::string("no free file name"));
}

void remove_old_drag_files(const stdfs::path& folder, stdfs::file_time_type now,
                           std::chrono::hours age) {
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator(folder, ec)) {
    std::error_code e;
    if (!entry.is_regular_file(e) || e) continue;
    const auto changed = entry.last_write_time(e);
    if (!e && now - changed > age) stdfs::remove(entry.path(), e);
  }
}

}  // namespace vexil_ui::windows::screenshots::pin
