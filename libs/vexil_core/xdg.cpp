#include "vexil_core/xdg.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "vexil_core/fs.h"

namespace vexil_core::xdg {

namespace stdfs = std::filesystem;

namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// $<variable> when it is an absolute path, else `fallback` under the home folder.
std::optional<stdfs::path> base_dir(const char* variable, const char* fallback) {
  if (auto xdg = env(variable); xdg && stdfs::path(*xdg).is_absolute()) return stdfs::path(*xdg);
  if (auto home = home_dir()) return *home / fallback;
  return std::nullopt;
}

}  // namespace

std::optional<stdfs::path> home_dir() {
  if (auto home = env("HOME")) return stdfs::path(*home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] != '\0')
    return stdfs::path(result->pw_dir);
  return std::nullopt;
}

std::optional<stdfs::path> config_home() { return base_dir("XDG_CONFIG_HOME", ".config"); }
std::optional<stdfs::path> data_home() { return base_dir("XDG_DATA_HOME", ".local/share"); }
std::optional<stdfs::path> state_home() { return base_dir("XDG_STATE_HOME", ".local/state"); }
std::optional<stdfs::path> cache_home() { return base_dir("XDG_CACHE_HOME", ".cache"); }

std::optional<stdfs::path> runtime_dir() {
  auto run = env("XDG_RUNTIME_DIR");
  if (!run || !stdfs::path(*run).is_absolute()) return std::nullopt;
  // Only a folder of the user's that can take new entries: a dangling link, a pipe or a file
  // there would leave the program without its socket and lock.
  struct stat st {};
  if (::stat(run->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      ::access(run->c_str(), W_OK | X_OK) != 0)
    return std::nullopt;
  return stdfs::path(*run);
}

namespace {

// The file is a dozen lines; a longer one is not read (and told once, by read_file).
constexpr uint64_t kMaxUserDirsBytes = 64 * 1024;

// The text of user-dirs.dirs, read once and again only when the file changes (another name,
// inode, size or time), so that a save asking for its folder does not read it each time.
std::optional<std::string> user_dirs_text(const stdfs::path& file) {
  struct Cached {
    std::string path;
    struct stat st {};
    std::optional<std::string> text;
  };
  static std::mutex mu;
  static std::optional<Cached> cached;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  std::lock_guard lock(mu);
  if (cached && cached->path == file.native() && cached->st.st_ino == st.st_ino &&
      cached->st.st_dev == st.st_dev && cached->st.st_size == st.st_size &&
      cached->st.st_mtim.tv_sec == st.st_mtim.tv_sec &&
      cached->st.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
    return cached->text;
  auto text = vexil_core::fs::read_file(file, kMaxUserDirsBytes);
  cached = Cached{file.native(), st, text.ok() ? std::optional(*text) : std::nullopt};
  return cached->text;
}

}  // namespace

std::optional<stdfs::path> refused_runtime_dir() {
  auto run = env("XDG_RUNTIME_DIR");
  if (!run || runtime_dir()) return std::nullopt;
  return stdfs::path(*run);
}

// Lines of XDG_<name>_DIR="$HOME/sub" or XDG_<name>_DIR="/absolute", backslash escapes inside the
// quotes; the last line that names the folder counts.
std::optional<stdfs::path> user_dir(std::string_view name) {
  auto base = config_home();
  const auto home = home_dir();
  if (!base) return std::nullopt;
  auto text = user_dirs_text(*base / "user-dirs.dirs");
  if (!text) return std::nullopt;
  const std::string key = "XDG_" + std::string(name) + "_DIR";
  std::optional<stdfs::path> found;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);

    auto skip_blanks = [&] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (line.substr(0, key.size()) != key) continue;
    line.remove_prefix(key.size());
    skip_blanks();
    if (line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    skip_blanks();
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);
    bool relative = false;
    if (line.substr(0, 5) == "$HOME") {
      relative = true;
      line.remove_prefix(5);
      if (!line.empty() && line.front() == '/') {
        line.remove_prefix(1);
      } else if (line.empty() || line.front() != '"') {
        continue;
      }
    } else if (line.empty() || line.front() != '/') {
      continue;
    }
    std::string value;
    bool closed = false;
    while (!line.empty()) {
      char c = line.front();
      line.remove_prefix(1);
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && !line.empty()) {
        c = line.front();
        line.remove_prefix(1);
      }
      value.push_back(c);
    }
    if (!closed) continue;
    if (relative) {
      if (!home) continue;
      found = value.empty() ? *home : *home / value;
    } else {
      found = stdfs::path(value);
    }
  }
  return found;
}

Result<void, std::error_code> create_private_folder(const stdfs::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  const stdfs::path parent = folder.parent_path();
  if (!parent.empty()) {
    stdfs::create_directories(parent, ec);
    if (ec) return Err{ec};
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return Err{std::error_code(errno, std::system_category())};
  return {};
}

}  // namespace vexil_core::xdg
