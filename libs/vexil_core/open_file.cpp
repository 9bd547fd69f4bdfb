#include "vexil_core/open_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "vexil_core/diag.h"
#include "vexil_core/log_text.h"

namespace vexil_core::fs {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

const char* kind_name(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "an unknown kind of file";
}

// The error for an entry of `mode` where `expect` is wanted; none when it fits.
std::error_code wrong_kind(mode_t mode, Expect expect) {
  switch (expect) {
    case Expect::Regular:
      if (S_ISREG(mode)) return {};
      return std::make_error_code(S_ISDIR(mode) ? std::errc::is_a_directory
                                                : std::errc::invalid_argument);
    case Expect::Folder:
      if (S_ISDIR(mode)) return {};
      return std::make_error_code(std::errc::not_a_directory);
    case Expect::Socket:
      if (S_ISSOCK(mode)) return {};
      return std::make_error_code(std::errc::not_a_socket);
  }
  return {};
}

}  // namespace

Result<int, std::error_code> open_as(const std::filesystem::path& path, const OpenRule& rule) {
  if (rule.expect == Expect::Socket) {
    struct stat st {};
    const int got = rule.follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (got != 0) return Err{last_error()};
    if (auto ec = wrong_kind(st.st_mode, rule.expect)) return Err{ec};
    return -1;
  }
  int flags = rule.flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (!rule.follow_links) flags |= O_NOFOLLOW;
  if (rule.expect == Expect::Folder)
    flags = O_RDONLY | O_DIRECTORY | (flags & ~O_ACCMODE & ~O_CREAT);
  const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(rule.create_mode & 07777));
  if (fd < 0) {
    // A pipe opened for writing without a reader, a device without its hardware: the entry is
    // named by its kind, not by the system's text.
    const int err = errno;
    struct stat st {};
    if ((err == ENXIO || err == ENODEV || err == ENOTDIR || err == EISDIR) &&
        ::stat(path.c_str(), &st) == 0)
      if (auto ec = wrong_kind(st.st_mode, rule.expect)) return Err{ec};
    return Err{std::error_code(err, std::system_category())};
  }
  struct stat st {};
  std::error_code ec;
  if (::fstat(fd, &st) != 0) ec = last_error();
  if (!ec) ec = wrong_kind(st.st_mode, rule.expect);
  if (!ec) {
    const int now = ::fcntl(fd, F_GETFL);
    if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) ec = last_error();
  }
  if (ec) {
    ::close(fd);
    return Err{ec};
  }
  return fd;
}

std::string kind_at(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  return kind_name(st.st_mode);
}

std::string refusal(const std::filesystem::path& path, std::error_code error) {
  const bool wrong = error == std::errc::is_a_directory || error == std::errc::invalid_argument ||
                     error == std::errc::not_a_directory || error == std::errc::not_a_socket;
  if (!wrong) return path.string() + ": " + error.message();
  struct stat st {};
  if (error == std::errc::not_a_directory && ::stat(path.c_str(), &st) != 0) {
    // Nothing can stand at `path` because one of the folders above it is no folder: that entry
    // is the one named.
    for (auto up = path.parent_path(); !up.empty() && up != up.parent_path();
         up = up.parent_path()) {
      if (::stat(up.c_str(), &st) != 0) continue;
      if (!S_ISDIR(st.st_mode))
        return up.string() + ": " + kind_name(st.st_mode) + " stands there, not a folder";
      break;
    }
  }
  const std::string found = ::stat(path.c_str(), &st) == 0 ? kind_name(st.st_mode) : kind_at(path);
  const char* wanted = error == std::errc::not_a_directory ? "a folder"
                       : error == std::errc::not_a_socket  ? "a socket"
                                                           : "a regular file";
  return path.string() + ": " + found + " stands there, not " + wanted;
}

void tell_refusal(const std::filesystem::path& path, std::error_code error) {
  static std::mutex mu;
  static std::set<std::pair<std::string, int>> told;
  {
    std::lock_guard lock(mu);
    if (told.size() >= 1024 || !told.emplace(path.native(), error.value()).second) return;
  }
  // A warning: kept in the log whether or not verbose logging is on.
  diag::SINK.warn("file refused: " + escape_controls(refusal(path, error)));
}

}  // namespace vexil_core::fs
