#include "vexil_app/screenshot/history_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace vexil_app::screenshot {

namespace {

namespace stdfs = std::filesystem;

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Length 0, "IEND", its CRC.
constexpr std::array<uint8_t, 12> kPngEnd = {0,   0,   0,    0,    'I',  'E',
                                             'N', 'D', 0xae, 0x42, 0x60, 0x82};
constexpr std::string_view kShotPrefix = "Glimmet-";
constexpr std::string_view kTempMark = ".tmp-";

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool read_at(int fd, uint8_t* out, size_t n, off_t at) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

std::optional<std::pair<uint32_t, uint32_t>> complete_png_size_at(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::pair<uint32_t, uint32_t>> out;
  struct stat st {};
  std::array<uint8_t, 33> head{};
  std::array<uint8_t, 12> tail{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size >= static_cast<off_t>(head.size() + tail.size()) &&
      read_at(fd, head.data(), head.size(), 0) &&
      read_at(fd, tail.data(), tail.size(), st.st_size - static_cast<off_t>(tail.size())) &&
      std::memcmp(head.data(), kPngSignature.data(), kPngSignature.size()) == 0 &&
      std::memcmp(head.data() + 12, "IHDR", 4) == 0 && tail == kPngEnd) {
    const uint32_t w = be32(head.data() + 16);
    const uint32_t h = be32(head.data() + 20);
    if (w > 0 && h > 0) out = std::pair{w, h};
  }
  ::close(fd);
  return out;
}

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The writer's pid of a temporary name ".<name>.tmp-<pid>-<n>", and <name>; none for other names.
std::optional<std::pair<pid_t, std::string>> temporary_of(std::string_view file) {
  if (file.size() < 2 || file[0] != '.') return std::nullopt;
  const size_t mark = file.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  const std::string_view rest = file.substr(mark + kTempMark.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) ||
      !digits(rest.substr(dash + 1)))
    return std::nullopt;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (ec != std::errc() || end != rest.data() + dash || pid <= 0) return std::nullopt;
  return std::pair{pid, std::string(file.substr(1, mark - 1))};
}

bool writer_gone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

bool ends_with_png(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".png";
}

// The name of a series without its "-N" counter: "Glimmet-<stamp>" for "Glimmet-<stamp>-3.png";
// other names lose their extension only.
std::string series_stem(const std::string& name) {
  std::string stem = name.substr(0, name.size() - 4);
  if (is_shot_name(name)) {
    // Six groups of the stamp, so a seventh is the counter.
    size_t dashes = 0;
    for (char c : stem) dashes += c == '-';
    if (dashes == 7) stem.resize(stem.rfind('-'));
  }
  return stem;
}

// Links the temporary `tmp` to `name` or the next free "-N" name of its series; false when no
// name was had.
bool link_under_free_name(int dir, const std::string& tmp, const std::string& name) {
  const std::string stem = series_stem(name);
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = n == 1 ? name : stem + "-" + std::to_string(n) + ".png";
    if (::linkat(dir, tmp.c_str(), dir, candidate.c_str(), 0) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

void recover_temporary(int dir, const std::string& tmp, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, tmp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
  if (!complete_png_size_at(dir, tmp.c_str())) {
    ::unlinkat(dir, tmp.c_str(), 0);
    return;
  }
  // Killed after the link into place and before the temporary was removed: the same file.
  struct stat placed {};
  if (::fstatat(dir, name.c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0 &&
      placed.st_ino == st.st_ino && placed.st_dev == st.st_dev) {
    ::unlinkat(dir, tmp.c_str(), 0);
    return;
  }
  // The only copy of its shot: it is removed only once it has a name of its own.
  if (link_under_free_name(dir, tmp, name)) ::unlinkat(dir, tmp.c_str(), 0);
}

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> complete_png_size(const stdfs::path& file) {
  return complete_png_size_at(AT_FDCWD, file.c_str());
}

bool is_shot_name(std::string_view name) {
  if (name.substr(0, kShotPrefix.size()) != kShotPrefix || !ends_with_png(name)) return false;
  std::string_view stamp = name.substr(kShotPrefix.size(), name.size() - kShotPrefix.size() - 4);
  // YYYY-MM-DD-hh-mm-ss: six groups of digits, then an optional counter.
  int groups = 0;
  while (!stamp.empty()) {
    const size_t dash = stamp.find('-');
    if (!digits(stamp.substr(0, dash))) return false;
    ++groups;
    if (dash == std::string_view::npos) break;
    stamp = stamp.substr(dash + 1);
    if (stamp.empty()) return false;
  }
  return groups == 6 || groups == 7;
}

std::vector<FoundShot> recover_shot_files(const stdfs::path& folder,
                                          std::string_view history_file_name) {
  std::vector<FoundShot> out;
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return out;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return out;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  for (const std::string& name : names) {
    const auto tmp = temporary_of(name);
    if (!tmp || !writer_gone(tmp->first)) continue;
    if (ends_with_png(tmp->second)) {
      recover_temporary(dir_fd, name, tmp->second);
    } else if (tmp->second == history_file_name) {
      struct stat st {};
      if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::unlinkat(dir_fd, name.c_str(), 0);
    }
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_shot_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    const auto size = complete_png_size_at(dir_fd, entry->d_name);
    if (!size) continue;
    out.push_back({folder / entry->d_name,
                   st.st_mtim.tv_sec < 0 ? 0 : static_cast<uint64_t>(st.st_mtim.tv_sec),
                   size->first, size->second});
  }
  ::closedir(dir);
  return out;
}

}  // namespace vexil_app::screenshot
