#include "vexil_app/overlay/overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "vexil_app/overlay/finite.h"
#include "vexil_core/utf8.h"

namespace vexil_app::overlay {

using finite::clamp01_or;
using finite::clamp_or;

// ---- OverlayColor ----------------------------------------------------------------------------

namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char ca = a[i];
    char cb = b[i];
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the whole text as one hexadecimal number with an optional leading '+'.
std::optional<std::uint32_t> read_hex(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

}  // namespace

std::optional<OverlayColor> OverlayColor::parse(std::string_view text) {
  std::string_view s = vexil_core::utf8::trim(text);
  if (ascii_iequals(s, "transparent") || ascii_iequals(s, "#00000000")) return transparent();
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 3 && s.size() != 6) return std::nullopt;
  const auto v = read_hex(s);
  if (!v) return std::nullopt;
  if (s.size() == 6) return OverlayColor{*v};
  const std::uint32_t r = (*v >> 8) & 0xF;
  const std::uint32_t g = (*v >> 4) & 0xF;
  const std::uint32_t b = *v & 0xF;
  return OverlayColor{(r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11)};
}

OverlayColor OverlayColor::parse_or_black(std::string_view text) {
  return parse(text).value_or(OverlayColor{0});
}

std::string OverlayColor::to_hex() const {
  if (is_transparent()) return "#00000000";
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), "#%06X", static_cast<unsigned>(value));
  return std::string(buf.data(), 7);
}

// ---- OverlayContent ----------------------------------------------------------------------------

bool OverlayContent::is_default() const { return *this == OverlayContent{}; }

// ---- content box -------------------------------------------------------

namespace {

const OverlayContent& shared_default_content() {
  static const OverlayContent content{};
  return content;
}

}  // namespace

OverlayContentBox::OverlayContentBox(const OverlayContentBox& other)
    : p_(other.p_ ? std::make_unique<OverlayContent>(*other.p_) : nullptr) {}

OverlayContentBox& OverlayContentBox::operator=(const OverlayContentBox& other) {
  if (this != &other) p_ = other.p_ ? std::make_unique<OverlayContent>(*other.p_) : nullptr;
  return *this;
}

const OverlayContent& OverlayContentBox::get() const { return p_ ? *p_ : shared_default_content(); }

OverlayContent& OverlayContentBox::get_mut() {
  if (!p_) p_ = std::make_unique<OverlayContent>();
  return *p_;
}

void OverlayContentBox::set(OverlayContent content) {
  p_ = std::make_unique<OverlayContent>(std::move(content));
}

// ---- for_mode ----------------------------------------------------------------------------------

namespace {

struct ModeDefaults {
  const char* color;
  float opacity;
  float feather;
  float size;
  float aspect;
  float round;
  OverlayShape shape;
  float stroke_px;
};

// Indexed by OverlayMode.
constexpr std::array<ModeDefaults, OVERLAY_MODE_COUNT> MODE_DEFAULTS{{
    {"#000000", 0.92f, 0.06f, 0.28f, 1.0f, 0.18f, OverlayShape::rounded_rect, 8.0f},  // mask
    {"#243044", 0.36f, 0.18f, 0.42f, 1.0f, 0.16f, OverlayShape::circle, 8.0f},        // highlight
    {"#EF4444", 1.0f, 0.12f, 0.36f, 1.0f, 0.16f, OverlayShape::circle, 12.0f},        // arrow
    {"#EF4444", 0.88f, 0.0f, 0.22f, 0.72f, 0.12f, OverlayShape::rounded_rect, 8.0f},  // box
    {"#EF4444", 1.0f, 0.0f, 0.24f, 0.7f, 0.0f, OverlayShape::rectangle, 4.0f},        // outline
    {"#EF4444", 0.88f, 0.0f, 0.2f, 1.0f, 0.16f, OverlayShape::circle, 8.0f},          // circle
    {"#EF4444", 1.0f, 0.0f, 0.28f, 0.38f, 0.22f, OverlayShape::rounded_rect, 14.0f},  // text
    {"#FFFFFF", 1.0f, 0.0f, 0.24f, 0.7f, 0.08f, OverlayShape::rounded_rect, 12.0f},   // mosaic
    {"#F5E642", 0.42f, 0.04f, 0.34f, 0.22f, 0.48f, OverlayShape::rounded_rect,
     24.0f},                                                                         // highlighter
    {"#EF4444", 1.0f, 0.0f, 0.11f, 1.0f, 0.16f, OverlayShape::circle, 18.0f},        // step
    {"#C5D0DC", 0.9f, 0.08f, 0.24f, 0.7f, 0.1f, OverlayShape::rounded_rect, 16.0f},  // blur
    {"#EF4444", 1.0f, 0.0f, 0.36f, 1.0f, 0.16f, OverlayShape::circle, 6.0f},         // pen
    {"#F8FAFC", 1.0f, 0.0f, 0.18f, 1.0f, 0.16f, OverlayShape::circle, 5.0f},         // magnifier
}};

}  // namespace

OverlayLayer OverlayLayer::for_mode(OverlayMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  const ModeDefaults& d = MODE_DEFAULTS[index < MODE_DEFAULTS.size() ? index : 0];
  OverlayLayer layer;
  layer.color = OverlayColor::parse_or_black(d.color);
  layer.opacity = d.opacity;
  layer.feather = d.feather;
  layer.size = d.size;
  layer.aspect = d.aspect;
  layer.round = d.round;
  layer.shape = d.shape;
  layer.stroke_px = d.stroke_px;
  switch (mode) {
    case OverlayMode::highlight:
      layer.enabled = false;
      break;
    case OverlayMode::arrow:
      layer.center = {0.47f, 0.42f};
      layer.content_mut();
      break;
    case OverlayMode::text:
      layer.content_mut().text = std::string("Text");
      break;
    case OverlayMode::highlighter:
      layer.content_mut().highlight_style = OverlayHighlightStyle::marker;
      break;
    case OverlayMode::step: {
      OverlayContent& c = layer.content_mut();
      c.text = std::string("1");
      c.text_bold = true;
      break;
    }
    case OverlayMode::magnifier:
      layer.content_mut().magnify = 2.0f;
      break;
    default:
      break;
  }
  return layer;
}

// ---- clamped -----------------------------------------------------------------------------------

namespace {

// -180 <= r < 180; a NaN or an infinity gives 0.
float wrap_degrees(float r) {
  if (!std::isfinite(r)) return 0.0f;
  float m = std::fmod(r + 180.0f, 360.0f);
  if (m < 0.0f) m += 360.0f;
  float out = m - 180.0f;
  // Rounding of the addition above can land exactly on 180 for values just below it.
  if (out >= 180.0f) out -= 360.0f;
  return out;
}

std::optional<float> clamp_optional(std::optional<float> v, float lo, float hi) {
  if (!v || std::isnan(*v)) return std::nullopt;
  return std::clamp(*v, lo, hi);
}

OverlayPoint clamp_point(OverlayPoint p, OverlayPoint fallback) {
  return {clamp01_or(p.x, fallback.x), clamp01_or(p.y, fallback.y)};
}

}  // namespace

OverlayLayer OverlayLayer::clamped(OverlayLayer layer) {
  const OverlayLayer defaults;
  layer.size = clamp_or(layer.size, 0.012f, 1.0f, defaults.size);
  layer.aspect = clamp_or(layer.aspect, 0.004f, 8.0f, defaults.aspect);
  layer.opacity = clamp01_or(layer.opacity, defaults.opacity);
  layer.feather = clamp_or(layer.feather, 0.0f, 0.5f, defaults.feather);
  layer.center = clamp_point(layer.center, defaults.center);
  layer.round = clamp_or(layer.round, 0.0f, 0.5f, defaults.round);
  layer.stroke_px = clamp_or(layer.stroke_px, 1.0f, 192.0f, defaults.stroke_px);
  layer.polygon_sides = std::clamp<std::uint8_t>(layer.polygon_sides, 3, 12);
  layer.rotate = wrap_degrees(layer.rotate);
  layer.stroke_speed = clamp_or(layer.stroke_speed, 0.05f, 1.0f, defaults.stroke_speed);
  layer.fade_in_ms = std::min<std::uint32_t>(layer.fade_in_ms, 2000);
  layer.fade_out_ms = std::min<std::uint32_t>(layer.fade_out_ms, 2000);
  if (layer.shape == OverlayShape::circle || layer.shape == OverlayShape::square) {
    layer.aspect = 1.0f;
  }
  if (layer.has_content()) {
    OverlayContent& c = layer.content_mut();
    c.blur_radius = clamp_optional(c.blur_radius, 1.0f, 64.0f);
    c.text_size = clamp_optional(c.text_size, 8.0f, 256.0f);
    c.text_bg_radius_px = clamp_optional(c.text_bg_radius_px, 0.0f, 48.0f);
    c.magnify = clamp_optional(c.magnify, 1.5f, 8.0f);
    c.from = clamp_point(c.from, DEFAULT_FROM);
    c.to = clamp_point(c.to, DEFAULT_TO);
    // A point without a position cannot be drawn or edited; it is dropped.
    std::erase_if(c.points,
                  [](const OverlayPoint& p) { return std::isnan(p.x) || std::isnan(p.y); });
    for (OverlayPoint& p : c.points) p = clamp_point(p, p);
    truncate_overlay_text(c.text);
    // Not clamped, but kept finite.
    if (c.text_tail && !(std::isfinite(c.text_tail->x) && std::isfinite(c.text_tail->y))) {
      c.text_tail.reset();
    }
    if (!std::isfinite(c.mosaic_cell)) c.mosaic_cell = 0.0f;
  }
  return layer;
}

// ---- small edits -------------------------------------------------------------------------------

void OverlayLayer::remap_slice_y(float top, float bottom) {
  if (!std::isfinite(top) || !std::isfinite(bottom)) return;
  const float band = std::max(bottom - top, 0.0f);
  const float scale = std::max(1.0f - band, 0.0001f);
  const auto map = [&](float y, float fallback) {
    float out = y;
    if (y <= top) {
      out = y;
    } else if (y < bottom) {
      out = top;
    } else {
      out = y - band;
    }
    return clamp01_or(out / scale, fallback);
  };
  center.y = map(center.y, 0.5f);
  if (!has_content()) return;
  OverlayContent& c = content_mut();
  c.from.y = map(c.from.y, DEFAULT_FROM.y);
  c.to.y = map(c.to.y, DEFAULT_TO.y);
  if (c.text_tail) c.text_tail->y = map(c.text_tail->y, 0.5f);
  for (OverlayPoint& p : c.points) p.y = map(p.y, 0.5f);
}

void truncate_overlay_text(std::string& text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    if (chars == OVERLAY_TEXT_MAX_CHARS) {
      text.resize(i);
      return;
    }
    ++chars;
  }
}

}  // namespace vexil_app::overlay
