// The folders of the settings store: the configuration folder and the default folders of
// recordings and screenshots, after the XDG base-directory and user-directory conventions.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_core/app_dirs.h"
#include "vexil_core/xdg.h"

namespace vexil_app::settings {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kProductDir = "Glimmet";

// The user folder `name` (PICTURES, VIDEOS) joined with the product's folder; `fallback` under
// the home folder when user-dirs.dirs names none; "./Glimmet" without a home folder.
stdfs::path product_user_dir(std::string_view name, std::string_view fallback) {
  if (auto dir = vexil_core::xdg::user_dir(name)) return *dir / kProductDir;
  auto home = vexil_core::xdg::home_dir();
  if (home) return *home / fallback / kProductDir;
  return stdfs::path(".") / kProductDir;
}

}  // namespace

stdfs::path config_dir() { return vexil_core::app_dirs::config(); }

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
