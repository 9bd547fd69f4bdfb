#include "vexil_core/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace vexil_core::fs {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

Result<void, std::error_code> write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{last_error()};
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::span<const uint8_t> bytes) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path name = path.filename();
  if (name.empty()) return Err{std::make_error_code(std::errc::is_a_directory)};
  std::filesystem::path tmp = path;
  std::string tmp_name(1, '.');
  tmp_name.append(name.native());
  tmp_name.append(".tmp-");
  tmp_name.append(std::to_string(::getpid()));
  tmp_name.push_back('-');
  tmp_name.append(std::to_string(counter.fetch_add(1, std::memory_order_relaxed)));
  tmp.replace_filename(tmp_name);

  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Err{last_error()};
  auto fail = [&](std::error_code ec) -> Result<void, std::error_code> {
    ::close(fd);
    ::unlink(tmp.c_str());
    return Err{ec};
  };
  if (auto w = write_all(fd, bytes); !w.ok()) return fail(w.error());
  if (::fsync(fd) != 0) return fail(last_error());
  if (::close(fd) != 0) {
    const std::error_code ec = last_error();
    ::unlink(tmp.c_str());
    return Err{ec};
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::error_code ec = last_error();
    ::unlink(tmp.c_str());
    return Err{ec};
  }
  return {};
}

}  // namespace vexil_core::fs
