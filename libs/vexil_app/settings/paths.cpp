// The folders of the settings store: the configuration folder and the default folders of
// recordings and screenshots, after the XDG base-directory and user-directory conventions.
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_core/fs.h"

namespace vexil_app::settings {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kProductDir = "Glimmet";

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// $HOME, else the home folder of the user database; none when neither gives one.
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

// $<variable> when it is an absolute path, else `fallback` under the home folder.
std::optional<stdfs::path> base_dir(const char* variable, const char* fallback,
                                    const std::optional<stdfs::path>& home) {
  if (auto xdg = env(variable); xdg && stdfs::path(*xdg).is_absolute()) return stdfs::path(*xdg);
  if (home) return *home / fallback;
  return std::nullopt;
}

std::optional<stdfs::path> config_home(const std::optional<stdfs::path>& home) {
  return base_dir("XDG_CONFIG_HOME", ".config", home);
}

// The folder named `XDG_<name>_DIR` in user-dirs.dirs, read the way the XDG user-dirs tools
// read it: lines of XDG_<name>_DIR="$HOME/sub" or XDG_<name>_DIR="/absolute", backslash
// escapes inside the quotes; the last line that names the folder counts.
std::optional<stdfs::path> user_dir(std::string_view name, const std::optional<stdfs::path>& home) {
  auto base = config_home(home);
  if (!base) return std::nullopt;
  auto text = vexil_core::fs::read_file(*base / "user-dirs.dirs");
  if (!text.ok()) return std::nullopt;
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

// The user folder `name` (PICTURES, VIDEOS) joined with the product's folder; `fallback` under
// the home folder when user-dirs.dirs names none; "./Glimmet" without a home folder.
stdfs::path product_user_dir(std::string_view name, std::string_view fallback) {
  auto home = home_dir();
  if (auto dir = user_dir(name, home)) return *dir / kProductDir;
  if (home) return *home / fallback / kProductDir;
  return stdfs::path(".") / kProductDir;
}

}  // namespace

stdfs::path config_dir() {
  if (auto base = config_home(home_dir())) return *base / kProductDir;
  return stdfs::path(".") / ".glimmet";
}

std::optional<stdfs::path> state_home() {
  return base_dir("XDG_STATE_HOME", ".local/state", home_dir());
}

std::optional<stdfs::path> data_home() {
  return base_dir("XDG_DATA_HOME", ".local/share", home_dir());
}

std::optional<stdfs::path> cache_home() { return base_dir("XDG_CACHE_HOME", ".cache", home_dir()); }

stdfs::path settings_path() { return config_dir() / "settings.json"; }

stdfs::path backup_path(const stdfs::path& settings_file) {
  stdfs::path out = settings_file;
  out.replace_extension("json.bak");
  return out;
}

std::vector<stdfs::path> kept_copies(const stdfs::path& settings_file) {
  const std::string stem = backup_path(settings_file).filename().string() + "-";
  std::vector<stdfs::path> out;
  std::error_code ec;
  stdfs::path folder = settings_file.parent_path();
  if (folder.empty()) folder = ".";
  for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= stem.size() || !name.starts_with(stem)) continue;
    // "-YYYYMMDD-HHMMSS" and an optional "-NN": digits and dashes only.
    if (name.find_first_not_of("0123456789-", stem.size()) != std::string::npos) continue;
    out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

stdfs::path default_recordings_dir() { return product_user_dir("VIDEOS", "Videos"); }

stdfs::path default_screenshot_dir() { return product_user_dir("PICTURES", "Pictures"); }

}  // namespace vexil_app::settings
