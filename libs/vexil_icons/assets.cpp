#include "vexil_icons/assets.h"

namespace vexil_icons {

std::optional<std::string_view> svg_for_path(std::string_view path) {
  if (!path.ends_with(".svg")) return std::nullopt;
  for (const vexil_core::EmbeddedFile& file : embedded_assets()) {
    if (file.path.size() == path.size() && file.path == path) return file.bytes;
  }
  return std::nullopt;
}

std::string_view logo_png() {
  for (const vexil_core::EmbeddedFile& file : embedded_assets()) {
    if (file.path == "icons/logo.png") return file.bytes;
  }
  return {};
}

}  // namespace vexil_icons
