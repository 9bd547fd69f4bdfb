#include "vexil_core/app_dirs.h"

#include <unistd.h>

#include <optional>
#include <string>

#include "vexil_core/xdg.h"

namespace vexil_core::app_dirs {

namespace stdfs = std::filesystem;

namespace {

constexpr const char* kProductDir = "Glimmet";

// Every folder's place without a home folder: beside where the program was started.
stdfs::path homeless() { return stdfs::path(".") / ".glimmet"; }

stdfs::path under(const std::optional<stdfs::path>& base) {
  return base ? *base / kProductDir : homeless();
}

}  // namespace

stdfs::path config() { return under(xdg::config_home()); }
stdfs::path data() { return under(xdg::data_home()); }
stdfs::path state() { return under(xdg::state_home()); }
stdfs::path cache() { return under(xdg::cache_home()); }

stdfs::path runtime() {
  if (auto run = xdg::runtime_dir()) return *run / "glimmet";
  // Runtime files must not depend on the folder the program was started in.
  if (auto cache = xdg::cache_home()) return *cache / kProductDir / "run";
  return short_runtime();
}

stdfs::path short_runtime() {
  return stdfs::path("/tmp") / ("glimmet-" + std::to_string(::getuid()));
}

stdfs::path crashes() { return state() / "crashes"; }
stdfs::path updates() { return cache() / "updates"; }
stdfs::path log_file() { return state() / "glimmet.log"; }

}  // namespace vexil_core::app_dirs
