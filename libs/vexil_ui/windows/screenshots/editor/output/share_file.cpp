#include "vexil_ui/windows/screenshots/editor/output/share_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "vexil_ui/windows/screenshots/pin/drag_file.h"

namespace vexil_ui::windows::screenshots::editor::output {

namespace stdfs = std::filesystem;

namespace {

vexil_core::Err<std::string> failure() {
  return vexil_core::Err(std::string(std::strerror(errno)));
}

}  // namespace

stdfs::path share_root() { return screenshots::pin::drag_folder().parent_path() / "share"; }

std::string share_file_name(const std::string& stem) {
  std::string name;
  for (const char c : stem) {
    const auto u = static_cast<unsigned char>(c);
    name.push_back(c == '/' || c == '\\' || u < 0x20 || u == 0x7F ? '_' : c);
  }
  if (name.empty() || name == "." || name == "..") name = "Screenshot";
  return name + ".png";
}

vexil_core::Result<stdfs::path, std::string> write_share_file(const stdfs::path& root,
                                                              const std::string& name,
                                                              std::span<const uint8_t> png) {
  if (auto ready = screenshots::pin::prepare_drag_folder(root); !ready)
    return vexil_core::Err(ready.error());
  std::string pattern = (root / "XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return failure();
  const stdfs::path path = stdfs::path(pattern) / name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failure();
  size_t done = 0;
  while (done < png.size()) {
    const ssize_t n = ::write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      auto error = failure();
      ::close(fd);
      ::unlink(path.c_str());
      return error;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    auto error = failure();
    ::unlink(path.c_str());
    return error;
  }
  return path;
}

void remove_old_shares(const stdfs::path& root, stdfs::file_time_type now, std::chrono::hours age) {
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator(root, ec)) {
    std::error_code e;
    if (entry.is_symlink(e) || !entry.is_directory(e) || e) continue;
    const auto changed = entry.last_write_time(e);
    if (!e && now - changed > age) stdfs::remove_all(entry.path(), e);
  }
}

}  // namespace vexil_ui::windows::screenshots::editor::output
