#include "vexil_app/settings/annotate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vexil_app::settings {

namespace {

using overlay::OverlayMode;

std::optional<float> finite(float v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}
std::optional<float> finite(const std::optional<float>& v) { return v ? finite(*v) : std::nullopt; }

// The primary stroke style when it is set (not solid), else the one the dashed flag stands for.
overlay::OverlayStrokeStyle stroke_style_of(const overlay::OverlayLayer& layer) {
  if (layer.stroke_style != overlay::OverlayStrokeStyle::solid) return layer.stroke_style;
  return layer.dashed ? overlay::OverlayStrokeStyle::dashed : overlay::OverlayStrokeStyle::solid;
}

// A text colour that stands out on `color`: dark on light colours, white otherwise.
std::string contrast_text(overlay::OverlayColor color) {
  uint32_t rgb = color.is_transparent() ? 0 : color.value;
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return ((299 * r + 587 * g + 114 * b) >> 8) > 624 ? "#1C1C1E" : "#FFFFFF";
}

using Slot = std::optional<ShotAnnotateToolPrefs> ShotAnnotateMemory::*;
constexpr std::array<std::pair<std::string_view, Slot>, 10> kTools = {{
    {"arrow", &ShotAnnotateMemory::arrow},
    {"shape", &ShotAnnotateMemory::shape},
    {"highlighter", &ShotAnnotateMemory::highlighter},
    {"spotlight", &ShotAnnotateMemory::spotlight},
    {"mosaic", &ShotAnnotateMemory::mosaic},
    {"blur", &ShotAnnotateMemory::blur},
    {"text", &ShotAnnotateMemory::text},
    {"step", &ShotAnnotateMemory::step},
    {"pen", &ShotAnnotateMemory::pen},
    {"magnifier", &ShotAnnotateMemory::magnifier},
}};

std::optional<Slot> slot_of(std::string_view tool) {
  for (const auto& [name, slot] : kTools)
    if (name == tool) return slot;
  return std::nullopt;
}

}  // namespace

ShotAnnotateToolPrefs ShotAnnotateToolPrefs::from_layer(OverlayMode mode,
                                                        const overlay::OverlayLayer& layer) {
  ShotAnnotateToolPrefs p;
  p.color = layer.color.to_hex();
  p.stroke_px = finite(layer.stroke_px);
  p.opacity = finite(layer.opacity);
  const overlay::OverlayContent& content = layer.content();
  switch (mode) {
    case OverlayMode::mask:
      p.color.reset();
      p.stroke_px.reset();
      p.opacity.reset();
      break;
    case OverlayMode::highlight:
      p.color.reset();
      p.stroke_px.reset();
      p.opacity.reset();
      p.spotlight_opacity = finite(layer.opacity);
      p.spotlight_blur = finite(content.blur_radius);
      break;
    case OverlayMode::arrow:
      p.arrow_head = layer.arrow_head;
      p.both_ends = layer.both_ends;
      p.path_kind = layer.path_kind;
      p.stroke_style = stroke_style_of(layer);
      break;
    case OverlayMode::box:
    case OverlayMode::outline:
    case OverlayMode::circle:
      p.shape = layer.shape;
      p.fill = mode != OverlayMode::outline;
      p.round = finite(layer.round);
      p.polygon_sides = layer.polygon_sides;
      p.stroke_style = stroke_style_of(layer);
      break;
    case OverlayMode::text: {
      p.stroke_px.reset();
      p.text_size = finite(content.text_size);
      if (!p.text_size) p.text_size = finite(layer.stroke_px);
      p.text_bold = content.text_bold;
      // The background is on while the content holds its colour.
      p.text_bg = content.text_bg_color.has_value();
      p.text_bg_color =
          content.text_bg_color ? content.text_bg_color->to_hex() : contrast_text(layer.color);
      p.text_bg_radius_px = finite(content.text_bg_radius_px).value_or(6.0f);
      if (!content.font.empty()) p.font = content.font;
      break;
    }
    case OverlayMode::mosaic:
      p.stroke_px.reset();
      p.opacity.reset();
      p.mosaic_style = content.mosaic_style;
      p.mosaic_cell = finite(content.mosaic_cell);
      break;
    case OverlayMode::highlighter:
      p.highlight_style = content.highlight_style;
      break;
    case OverlayMode::step:
      p.stroke_px.reset();
      p.step_style = content.step_style;
      p.step_size = finite(layer.size);
      if (content.text_color) p.step_text_color = content.text_color->to_hex();
      if (!content.font.empty()) p.font = content.font;
      break;
    case OverlayMode::blur:
      p.color.reset();
      p.stroke_px.reset();
      p.opacity.reset();
      p.blur_radius = finite(content.blur_radius);
      break;
    case OverlayMode::pen:
      p.stroke_style = stroke_style_of(layer);
      break;
    case OverlayMode::magnifier: {
      p.opacity.reset();
      float factor = content.magnify.value_or(2.0f);
      if (std::isnan(factor)) factor = 2.0f;
      p.magnify = std::clamp(factor, 1.5f, 8.0f);
      break;
    }
  }
  return p;
}

void ShotAnnotateToolPrefs::keep_finite() {
  for (std::optional<float>* v :
       {&stroke_px, &opacity, &text_size, &text_bg_radius_px, &mosaic_cell, &step_size, &round,
        &spotlight_opacity, &spotlight_blur, &blur_radius, &magnify})
    if (*v && !std::isfinite(**v)) v->reset();
}

const ShotAnnotateToolPrefs* ShotAnnotateMemory::get(std::string_view tool) const {
  auto slot = slot_of(tool);
  if (!slot) return nullptr;
  const auto& stored = this->*(*slot);
  return stored ? &*stored : nullptr;
}

bool ShotAnnotateMemory::set(std::string_view tool, ShotAnnotateToolPrefs prefs) {
  auto slot = slot_of(tool);
  if (!slot) return false;
  prefs.keep_finite();
  auto& stored = this->*(*slot);
  if (stored && *stored == prefs) return false;
  stored = std::move(prefs);
  return true;
}

bool ShotAnnotateMemory::is_empty() const {
  for (const auto& [name, slot] : kTools)
    if ((this->*slot).has_value()) return false;
  return !watermark.has_value();
}

}  // namespace vexil_app::settings
