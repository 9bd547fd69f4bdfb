#pragma once

// Pixel buffers of the program as images that windows draw.

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "vexil_app/bgra.h"

namespace vexil_ui {

// An image for a window: the buffer's pixels (not copied) and an id that no other image of the
// process has.
struct RenderImage {
  std::uint64_t id = 0;
  QImage image;  // Format_ARGB32 over the buffer's bytes; null for a 0 × 0 buffer
};

// Wraps a BGRA buffer; the image owns it from now on. A buffer shorter than width × height × 4,
// or too large for an image, is a caller's fault: it is logged and gives an empty image.
std::shared_ptr<const RenderImage> render_bgra(vexil_app::bgra::Image buffer);

// Wraps a shared BGRA buffer without copying it; the image keeps the buffer alive and is
// read-only (a write detaches a copy). A short or null buffer gives an empty image.
std::shared_ptr<const RenderImage> render_shared_bgra(
    std::shared_ptr<const std::vector<std::uint8_t>> pixels, std::uint32_t width,
    std::uint32_t height);

// Swaps red and blue of an RGBA buffer in place, then wraps it as `render_bgra` does.
std::shared_ptr<const RenderImage> render_rgba(vexil_app::bgra::Image buffer);

}  // namespace vexil_ui
