#include "vexil_ui/windows/screenshots/scrolling/layout.h"

#include <algorithm>

namespace vexil_ui::windows::screenshots::scrolling {

BarPlace bar_place(const Area& area, double display_height) {
  BarPlace place;
  const int64_t y = area.y, h = area.height;
  const int64_t below = y + h + kBarGap;
  int64_t top = below;
  if (double(below + kBarHeight) > display_height - kBarGap)
    top = std::max<int64_t>(y - kBarGap - kBarHeight, kBarGap);
  place.y = top;
  place.x = int64_t(area.x) + int64_t(area.width) / 2 - kBarWidth / 2;
  place.run_area = area;
  // A bar over the selection would be in every frame: the run starts below it.
  const int64_t bar_bottom = top + kBarHeight;
  if (top < y + h && bar_bottom > y) {
    const int64_t new_top = bar_bottom + kBarGap;
    const int64_t bottom = y + h;
    place.run_area.y = int32_t(std::min<int64_t>(new_top, bottom));
    place.run_area.height = uint32_t(std::max<int64_t>(bottom - new_top, 0));
    place.trimmed = true;
  }
  return place;
}

PreviewLayout preview_layout(const Area& area, const ScreenFrame& screen, bool horizontal,
                             float p) {
  const float sx = float(screen.x), sy = float(screen.y), sw = float(screen.width),
              sh = float(screen.height);
  const float right = sx + sw, bottom = sy + sh;
  const float x = float(area.x), y = float(area.y), w = float(area.width), h = float(area.height);
  PreviewLayout out;
  if (horizontal) {
    const float W = std::min(std::clamp(w, 120.0f, 900.0f), std::max(right - 8 - x, 80.0f));
    const float k = std::min({W / 200.0f, 120.0f / p, 1.0f});
    const float A = std::max(200.0f * k, 1.0f), B = std::max(p * k, 1.0f);
    out.width = A + 16;
    out.x = std::min(std::max(x, sx + 8), std::max(right - 8 - (A + 16), sx + 8));
    const float top = y + h + 56 + 12;
    if (top + B + 16 <= bottom - 8) {
      out.y = top;
      out.height = B + 16;
    } else {
      out.height = std::min(B + 16, std::max(h, 48.0f));
      out.y = std::max(y + h - out.height, sy + 8);
    }
    out.content_width = A;
    out.content_height = B;
    return out;
  }
  const float hmax = std::clamp(sh - 16, 48.0f, 900.0f);
  float k;
  if (x + w + 12 + 216 <= right - 8) {
    k = std::min(std::max(hmax - 16, 32.0f) / p, 1.0f);
    const float B = std::max(p * k, 1.0f);
    out.x = x + w + 12;
    out.y = std::min(std::max(y, sy + 8), std::max(bottom - 8 - (B + 16), sy + 8));
  } else {
    k = std::min(std::max(std::max(std::min(h, hmax), 48.0f) - 16, 32.0f) / p, 1.0f);
    out.x = std::max(x + w - 216, sx + 8);
    out.y = std::max(y, sy + 8);
  }
  out.content_width = std::max(200.0f * k, 1.0f);
  out.content_height = std::max(p * k, 1.0f);
  out.width = 216;
  out.height = out.content_height + 16;
  return out;
}

namespace {

bool overlaps(const PreviewLayout& l, const Area& a) {
  return double(l.x)<double(a.x) + a.width&& double(l.x + l.width)> a.x &&
         double(l.y)<double(a.y) + a.height&& double(l.y + l.height)> a.y;
}

}  // namespace

std::optional<PreviewLayout> preview_place(const Area& area, const ScreenFrame& screen,
                                           bool horizontal) {
  PreviewLayout l = preview_layout(area, screen, horizontal, preview_max_content(horizontal));
  if (!overlaps(l, area)) return l;
  const double sx = screen.x, sy = screen.y, right = screen.x + screen.width,
               bottom = screen.y + screen.height;
  if (horizontal) {
    // Above the selection, as far from it as the normal place is below it.
    l.height = l.content_height + 16;
    l.y = float(double(area.y) - 56 - 12 - l.height);
    if (l.y < sy + 8) return std::nullopt;
  } else {
    // Left of the selection, sized as the place to its right would be.
    const float p = preview_max_content(false);
    const float hmax = std::clamp(float(screen.height) - 16, 48.0f, 900.0f);
    const float k = std::min(std::max(hmax - 16, 32.0f) / p, 1.0f);
    l.content_width = std::max(200.0f * k, 1.0f);
    l.content_height = std::max(p * k, 1.0f);
    l.height = l.content_height + 16;
    l.x = float(double(area.x) - 12 - l.width);
    l.y = std::min(std::max(float(area.y), float(sy + 8)),
                   std::max(float(bottom - 8) - l.height, float(sy + 8)));
    if (l.x < sx + 8) return std::nullopt;
  }
  if (double(l.x) + l.width > right || double(l.y) + l.height > bottom || overlaps(l, area))
    return std::nullopt;
  return l;
}

}  // namespace vexil_ui::windows::screenshots::scrolling
