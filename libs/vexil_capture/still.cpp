#include "vexil_capture/still.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vexil_capture {

namespace {

using StillResult = vexil_core::Result<StillImage, CaptureError>;

// A pixel image from the provider, checked: at least width × height × 4 bytes.
StillResult to_still(vexil_core::Result<BgraImage, std::string> grabbed, const Rect& rect) {
  if (!grabbed.ok()) {
    return vexil_core::Err{
        CaptureError::encoder("failed to capture screenshot: " + grabbed.error())};
  }
  BgraImage image = std::move(grabbed).value();
  const auto need = bgra_byte_size(image.width, image.height);
  if (image.width == 0 || image.height == 0 || !need || image.pixels.size() < *need) {
    return vexil_core::Err{CaptureError::encoder(
        "failed to read screenshot pixels: the image holds fewer bytes than " +
        std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels")};
  }
  image.pixels.resize(*need);
  return StillImage{std::move(image.pixels), rect, image.width, image.height};
}

// floor or ceil of v, clamped to [lo, hi] (NaN gives lo).
int64_t clamped(double v, int64_t lo, int64_t hi) {
  if (!(v >= static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(v);
}

}  // namespace

double pixel_edge(double v) { return std::ceil(v - 0.5 - 1e-3); }

std::optional<PixelRect> area_crop(uint32_t image_width, uint32_t image_height, const Rect& display,
                                   const Rect& area) {
  const int64_t W = image_width;
  const int64_t H = image_height;
  if (W < 2 || H < 2) return std::nullopt;
  const double s = std::max({static_cast<double>(W) / std::max(display.width, 1.0),
                             static_cast<double>(H) / std::max(display.height, 1.0), 1.0});
  const int64_t x0 = clamped(pixel_edge((area.x - display.x) * s), 0, W - 1);
  const int64_t y0 = clamped(pixel_edge((area.y - display.y) * s), 0, H - 1);
  int64_t x1 = clamped(pixel_edge((area.x - display.x + area.width) * s), -1, W + 1);
  int64_t y1 = clamped(pixel_edge((area.y - display.y + area.height) * s), -1, H + 1);
  x1 = x1 > x0 ? std::min(x1, W) : x0 + 1;
  y1 = y1 > y0 ? std::min(y1, H) : y0 + 1;
  if (x1 - x0 < 2 || y1 - y0 < 2) return std::nullopt;
  return PixelRect{static_cast<uint32_t>(x0), static_cast<uint32_t>(y0),
                   static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
}

StillResult capture_still(CaptureBackend backend, const CaptureTarget& target,
                          const CaptureFilterOptions& options) {
  return capture_still(backend, target, options, {});
}

StillResult capture_still(CaptureBackend backend, const CaptureTarget& target,
                          const CaptureFilterOptions& options, std::vector<uint8_t> reuse) {
  ContentProvider& provider = backend.provider;
  auto cached = backend.cache.cached_shareable_content();
  if (!cached.ok()) return vexil_core::Err{std::move(cached).error()};
  ContentHandle content = std::move(cached).value();

  auto plan = build_filter(target, *content, options, provider);
  if (!plan.ok()) {
    if (!std::holds_alternative<CaptureTarget::Window>(target.value)) {
      return vexil_core::Err{std::move(plan).error()};
    }
    // A window newer than the cached content: look again, without touching the cache.
    auto fresh = provider.shareable_content(/*on_screen_only=*/false);
    if (!fresh.ok()) return vexil_core::Err{std::move(fresh).error()};
    content = std::make_shared<const ShareableContent>(std::move(fresh).value());
    plan = build_filter(target, *content, options, provider);
    if (!plan.ok()) return vexil_core::Err{std::move(plan).error()};
  }
  const CapturePlan& p = plan.value();

  if (std::holds_alternative<CaptureTarget::Area>(target.value)) {
    // An area is a crop of its display's full-resolution image; only the crop is grabbed.
    auto held = area_display(*content, p.rect);
    if (!held) {
      return vexil_core::Err{
          CaptureError::target_unavailable("no display is available for area capture")};
    }
    const ContentDisplay& display = held->display;
    Rect bounds = display.bounds;
    bounds.width = std::max(bounds.width, 1.0);
    bounds.height = std::max(bounds.height, 1.0);
    auto crop = area_crop(std::max(display.pixel_width, 2u), std::max(display.pixel_height, 2u),
                          bounds, p.rect);
    if (!crop) return vexil_core::Err{CaptureError::encoder("area crop empty")};
    auto still = to_still(
        provider.grab_display_into(display, *crop, p.filter.excluded_windows, std::move(reuse)),
        p.rect);
    if (still.ok() && (still->width != crop->width || still->height != crop->height)) {
      return vexil_core::Err{CaptureError::encoder("area crop empty")};
    }
    return still;
  }

  if (p.filter.kind == ContentFilter::Kind::Window) {
    auto still = to_still(provider.grab_window(p.filter.window), p.rect);
    if (!still.ok()) {
      // The cached content may still list a window that was closed since: say so rather than
      // report a failed grab.
      auto fresh = provider.shareable_content(/*on_screen_only=*/false);
      if (fresh.ok() &&
          std::none_of(fresh->windows.begin(), fresh->windows.end(),
                       [&](const ContentWindow& w) { return w.id == p.filter.window; })) {
        return vexil_core::Err{window_gone(p.filter.window)};
      }
    }
    return still;
  }
  const ContentDisplay& display = content->displays[p.filter.display];
  const PixelRect whole{0, 0, display.pixel_width, display.pixel_height};
  return to_still(
      provider.grab_display_into(display, whole, p.filter.excluded_windows, std::move(reuse)),
      p.rect);
}

StillResult capture_still(const CaptureTarget& target, const CaptureFilterOptions& options) {
  return capture_still(default_backend(), target, options);
}

StillResult capture_still(const CaptureTarget& target, const CaptureFilterOptions& options,
                          std::vector<uint8_t> reuse) {
  return capture_still(default_backend(), target, options, std::move(reuse));
}

}  // namespace vexil_capture
