// Feeds arbitrary bytes to the package loader, as a whole .glim file and as the text of its
// project.json. A package that loads must hold consistent pictures.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "vexil_app/bgra.h"
#include "vexil_app/shot_package/shot_package.h"

namespace {

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    auto d =
        std::filesystem::temp_directory_path() / ("package-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "cache");
    ::setenv("XDG_CACHE_HOME", (d / "cache").c_str(), 1);  // extracted wallpapers stay here
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace package = vexil_app::shot_package;
  const auto file = scratch() / "input.glim";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (auto loaded = package::load_shot_package(file); loaded.ok()) {
    if (!vexil_app::bgra::holds(loaded->background.size(), loaded->width, loaded->height))
      __builtin_trap();
    for (const auto& c : loaded->captures)
      if (!c.image || !vexil_app::bgra::holds(c.image->size(), c.width, c.height)) __builtin_trap();
    // What was loaded writes a document that reads again.
    auto text = package::write_project_json(loaded->project);
    if (!text.ok() || !package::read_project_json(*text).ok()) __builtin_trap();
  }
  (void)package::load_shot_package_preview(file);
  (void)package::read_project_json(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
