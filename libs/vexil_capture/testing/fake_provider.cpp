#include "vexil_capture/testing/fake_provider.h"

#include <cstring>
#include <tuple>

namespace vexil_capture::testing {

uint32_t FakeContentProvider::pixel_at(uint32_t x, uint32_t y) {
  const uint32_t b = x & 0xff, g = y & 0xff, r = ((x >> 8) + ((y >> 8) << 4)) & 0xff;
  return 0xff000000u | (r << 16) | (g << 8) | b;
}

vexil_core::Result<ShareableContent, CaptureError> FakeContentProvider::shareable_content(
    bool on_screen_only) {
  ++fetches;
  {
    std::lock_guard lock(mu_);
    fetch_on_screen_only.push_back(on_screen_only);
  }
  if (on_fetch) on_fetch();
  if (fetch_error) return vexil_core::Err{*fetch_error};
  return content;
}

vexil_core::Result<BgraImage, std::string> FakeContentProvider::grab_display(
    const ContentDisplay& display, const PixelRect& area,
    const std::vector<uint64_t>& excluded_windows) {
  {
    std::lock_guard lock(mu_);
    display_grabs.push_back({display, area, excluded_windows});
  }
  if (grab_error) return vexil_core::Err{*grab_error};
  if (uint64_t(area.x) + area.width > display.pixel_width ||
      uint64_t(area.y) + area.height > display.pixel_height) {
    return vexil_core::Err{std::string("area outside the display")};
  }
  BgraImage image;
  image.width = area.width;
  image.height = area.height;
  image.pixels.resize(size_t(area.width) * area.height * 4);
  for (uint32_t y = 0; y < area.height; ++y) {
    for (uint32_t x = 0; x < area.width; ++x) {
      const uint32_t p = pixel_at(area.x + x, area.y + y);
      std::memcpy(&image.pixels[(size_t(y) * area.width + x) * 4], &p, 4);
    }
  }
  return image;
}

vexil_core::Result<BgraImage, std::string> FakeContentProvider::grab_window(uint64_t window) {
  {
    std::lock_guard lock(mu_);
    window_grabs.push_back(window);
  }
  if (grab_error) return vexil_core::Err{*grab_error};
  for (const ContentWindow& w : content.windows) {
    if (w.id != window) continue;
    BgraImage image;
    image.width = static_cast<uint32_t>(w.frame.width);
    image.height = static_cast<uint32_t>(w.frame.height);
    for (const auto& [id, size] : window_images) {
      if (id == window) std::tie(image.width, image.height) = size;
    }
    image.pixels.assign(size_t(image.width) * image.height * 4, 0xff);
    return image;
  }
  return vexil_core::Err{"no window " + std::to_string(window)};
}

}  // namespace vexil_capture::testing
