#include "vexil_capture/provider.h"

#include <unistd.h>

#include <limits>

namespace vexil_capture {

std::optional<size_t> bgra_byte_size(uint64_t width, uint64_t height) {
  constexpr uint64_t kMax = std::numeric_limits<size_t>::max() / 4;
  if (width != 0 && height > kMax / width) return std::nullopt;
  return static_cast<size_t>(width * height * 4);
}

std::optional<CursorImage> ContentProvider::cursor_image() { return std::nullopt; }

int32_t ContentProvider::own_pid() const { return static_cast<int32_t>(getpid()); }

bool ContentProvider::windows_changed() { return false; }

vexil_core::Result<BgraImage, std::string> ContentProvider::grab_display_into(
    const ContentDisplay& display, const PixelRect& area,
    const std::vector<uint64_t>& excluded_windows, std::vector<uint8_t>) {
  return grab_display(display, area, excluded_windows);
}

}  // namespace vexil_capture
