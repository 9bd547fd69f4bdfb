#include "vexil_ui/theme/hsv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vexil_app/overlay/overlay.h"

namespace vexil_ui::theme {

std::optional<Hsv> hex_to_hsv(std::string_view hex) {
  const auto color = vexil_app::overlay::OverlayColor::parse(hex);
  if (!color || color->is_transparent()) return std::nullopt;
  const float r = float((color->value >> 16) & 0xFF) / 255;
  const float g = float((color->value >> 8) & 0xFF) / 255;
  const float b = float(color->value & 0xFF) / 255;
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  Hsv out;
  out.v = hi;
  out.s = hi > 0 ? d / hi : 0;
  if (d > 0) {
    if (hi == r)
      out.h = 60 * std::fmod((g - b) / d + 6, 6.0f);
    else if (hi == g)
      out.h = 60 * ((b - r) / d + 2);
    else
      out.h = 60 * ((r - g) / d + 4);
  }
  return out;
}

uint32_t hsv_to_rgb(float h, float s, float v) {
  if (!std::isfinite(h)) h = 0;
  h = std::fmod(h, 360.0f);
  if (h < 0) h += 360;
  s = std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0;
  v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0;
  const float c = v * s;
  const float x = c * (1 - std::fabs(std::fmod(h / 60, 2.0f) - 1));
  const float m = v - c;
  float r = 0, g = 0, b = 0;
  switch (int(h / 60) % 6) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  auto channel = [](float f) { return uint32_t(std::clamp(std::round(f * 255), 0.0f, 255.0f)); };
  return channel(r + m) << 16 | channel(g + m) << 8 | channel(b + m);
}

std::string hsv_to_hex(float h, float s, float v) {
  const uint32_t rgb = hsv_to_rgb(h, s, v);
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(rgb >> 16 & 0xFF),
                unsigned(rgb >> 8 & 0xFF), unsigned(rgb & 0xFF));
  return text;
}

}  // namespace vexil_ui::theme
