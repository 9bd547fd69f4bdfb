#include "vexil_core/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "vexil_core/open_file.h"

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

namespace {

// ".name.tmp-": the start of the temporary names of `name` (the writer's pid and a counter follow).
std::string temporary_prefix(const std::filesystem::path& name) {
  std::string prefix(1, '.');
  prefix.append(name.native());
  prefix.append(".tmp-");
  return prefix;
}

// The pid of a temporary name "<prefix><pid>-<n>", or 0 when the rest is not of that form.
pid_t temporary_writer(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  std::string_view rest = name.substr(prefix.size());
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return 0;
  for (char c : rest.substr(dash + 1))
    if (c < '0' || c > '9') return 0;
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (ec != std::errc() || end != rest.data() + dash || pid <= 0) return 0;
  return pid;
}

// Removes the temporary files of `path` that a writer left behind when it was killed between
// writing and renaming: regular files of its own name pattern whose process no longer runs. A
// temporary of this process, or of a process that still runs (or may: no permission to ask), is
// another save in progress and stays.
void remove_stale_temporaries(const std::filesystem::path& path) {
  const std::string prefix = temporary_prefix(path.filename());
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return;
  }
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t writer = temporary_writer(entry->d_name, prefix);
    if (writer == 0 || writer == self) continue;
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

Result<std::filesystem::path, std::error_code> write_target(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT) return at;
      return Err{last_error()};
    }
    if (!S_ISLNK(st.st_mode)) return at;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
    if (n < 0) return Err{last_error()};
    if (static_cast<std::size_t>(n) == sizeof link)
      return Err{std::make_error_code(std::errc::filename_too_long)};
    const std::filesystem::path next(std::string(link, static_cast<std::size_t>(n)));
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return Err{std::make_error_code(std::errc::too_many_symbolic_link_levels)};
}

namespace {

// The permission bits for the file replacing `target`: the owner's bits as the user left them,
// group and other bits only where `mode` grants them too. None when nothing is replaced.
std::optional<mode_t> replacing_mode(const std::filesystem::path& target, unsigned mode) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<mode_t>((st.st_mode & 0700) | (st.st_mode & mode & 077));
}

// Writes `bytes` to a new temporary file beside `path` and flushes it to disk; its path. With
// `exact`, the file gets those permission bits regardless of the umask.
Result<std::filesystem::path, std::error_code> write_temporary(
    const std::filesystem::path& path, std::span<const uint8_t> bytes, unsigned mode,
    std::optional<mode_t> exact = std::nullopt) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path name = path.filename();
  if (name.empty()) return Err{std::make_error_code(std::errc::is_a_directory)};
  std::filesystem::path tmp = path;
  std::string tmp_name = temporary_prefix(name);
  tmp_name.append(std::to_string(::getpid()));
  tmp_name.push_back('-');
  tmp_name.append(std::to_string(counter.fetch_add(1, std::memory_order_relaxed)));
  tmp.replace_filename(tmp_name);

  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(mode & 07777));
  if (fd < 0) return Err{last_error()};
  auto fail = [&](std::error_code ec) -> Result<std::filesystem::path, std::error_code> {
    ::close(fd);
    ::unlink(tmp.c_str());
    return Err{ec};
  };
  if (exact && ::fchmod(fd, *exact) != 0) return fail(last_error());
  if (auto w = write_all(fd, bytes); !w.ok()) return fail(w.error());
  if (::fsync(fd) != 0) return fail(last_error());
  if (::close(fd) != 0) {
    const std::error_code ec = last_error();
    ::unlink(tmp.c_str());
    return Err{ec};
  }
  return tmp;
}

// Creates `path` exclusively and writes `bytes` into it; the file is removed again on failure.
Result<void, std::error_code> write_exclusive_in_place(const std::filesystem::path& path,
                                                       std::span<const uint8_t> bytes,
                                                       unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(mode & 07777));
  if (fd < 0) return Err{last_error()};
  auto w = write_all(fd, bytes);
  if (w.ok() && ::fsync(fd) != 0) w = Err{last_error()};
  if (::close(fd) != 0 && w.ok()) w = Err{last_error()};
  if (!w.ok()) ::unlink(path.c_str());
  return w;
}

}  // namespace

Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::span<const uint8_t> bytes, unsigned mode) {
  // A link stays a link: the file it leads to is replaced, beside itself.
  VEXIL_TRY_ASSIGN(std::filesystem::path target, write_target(path));
  // Only a regular file is replaced: renaming over a device, a pipe or a socket would remove the
  // user's (or the system's) entry.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return Err{std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                        : std::errc::invalid_argument)};
  VEXIL_TRY_ASSIGN(std::filesystem::path tmp,
                   write_temporary(target, bytes, mode, replacing_mode(target, mode)));
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const std::error_code ec = last_error();
    ::unlink(tmp.c_str());
    return Err{ec};
  }
  remove_stale_temporaries(target);
  return {};
}

Result<void, std::error_code> write_new_file(const std::filesystem::path& path,
                                             std::span<const uint8_t> bytes, unsigned mode) {
  VEXIL_TRY_ASSIGN(std::filesystem::path tmp, write_temporary(path, bytes, mode));
  // A hard link never replaces an existing entry, and the file appears complete.
  const int linked = ::link(tmp.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(tmp.c_str());
  if (linked == 0) return {};
  if (link_errno == EEXIST) return Err{std::make_error_code(std::errc::file_exists)};
  if (link_errno != EPERM && link_errno != EOPNOTSUPP && link_errno != EMLINK &&
      link_errno != ENOSYS)
    return Err{std::error_code(link_errno, std::system_category())};
  // A file system without hard links: create the file exclusively in place.
  return write_exclusive_in_place(path, bytes, mode);
}

Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::string_view bytes, unsigned mode) {
  return write_file_atomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      mode);
}

Result<int, std::error_code> open_regular(const std::filesystem::path& path, bool follow_links) {
  auto opened = open_as(path, OpenRule{Expect::Regular, O_RDONLY, 0, follow_links});
  if (!opened.ok() && opened.error() != std::errc::no_such_file_or_directory)
    tell_refusal(path, opened.error());
  return opened;
}

bool regular_or_missing(const std::filesystem::path& path) {
  auto fd = open_regular(path);
  if (fd.ok()) {
    ::close(*fd);
    return true;
  }
  return fd.error() == std::errc::no_such_file_or_directory;
}

Result<std::string, std::error_code> read_file(const std::filesystem::path& path,
                                               uint64_t max_bytes) {
  auto opened = open_regular(path);
  if (!opened.ok()) return Err{opened.error()};
  const int fd = *opened;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const std::error_code ec = last_error();
    ::close(fd);
    return Err{ec};
  }
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    tell_refusal(path, std::make_error_code(std::errc::file_too_large));
    return Err{std::make_error_code(std::errc::file_too_large)};
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code ec = last_error();
      ::close(fd);
      return Err{ec};
    }
    if (n == 0) break;
    if (out.size() + static_cast<uint64_t>(n) > max_bytes) {
      ::close(fd);
      tell_refusal(path, std::make_error_code(std::errc::file_too_large));
      return Err{std::make_error_code(std::errc::file_too_large)};
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<std::filesystem::path, std::error_code> set_aside(const std::filesystem::path& path,
                                                         std::string_view suffix) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::string base = path.string();
  base.append(suffix).append("-").append(stamp);
  for (int n = 1; n < 100; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
      return std::filesystem::path(name);
    if (errno != EEXIST) return Err{last_error()};
  }
  return Err{std::make_error_code(std::errc::file_exists)};
}

bool read_at(int fd, uint64_t offset, std::span<uint8_t> out) {
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n =
        ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code ec;
  if (::fsync(fd) != 0) ec = last_error();
  ::close(fd);
  return ec;
}

}  // namespace vexil_core::fs
