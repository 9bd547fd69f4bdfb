#pragma once

// The icon documents and the product logo, held in the program.

#include <optional>
#include <span>
#include <string_view>

#include "vexil_core/embedded.h"

namespace vexil_icons {

// Every held file, named by its asset path ("icons/phosphor/x.svg", "icons/logo.png").
std::span<const vexil_core::EmbeddedFile> embedded_assets();

// The SVG document held for an asset path, or none.
std::optional<std::string_view> svg_for_path(std::string_view path);

// The product logo: a 1024 × 1024 PNG of icons/logo.svg.
std::string_view logo_png();

}  // namespace vexil_icons
