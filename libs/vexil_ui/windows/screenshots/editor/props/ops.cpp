#include "vexil_ui/windows/screenshots/editor/props/ops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_ui/windows/screenshots/editor/props/sections.h"
#include "vexil_ui/windows/screenshots/editor/tools/tools.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using vexil_app::overlay::OverlayArrowHead;
using vexil_app::overlay::OverlayColor;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayPathKind;
using vexil_app::overlay::OverlayShape;
using vexil_app::overlay::OverlayStrokeStyle;

constexpr Effect kStyle{true, false, true};
constexpr Effect kLayer{true, true, true};

std::optional<std::size_t> valid_selection(const AnnotateState& state) {
  if (state.selected_layer && *state.selected_layer < state.doc.layers().size())
    return state.selected_layer;
  return std::nullopt;
}

// Writes the selected layer after one undo step; nothing (and no undo step) without one.
bool write_layer(AnnotateState& state,
                 const std::function<void(vexil_app::shot_annotate::ShotLayer&)>& write) {
  const auto index = valid_selection(state);
  if (!index) return false;
  push_undo(state);
  write(state.doc.layers_mut()[*index]);
  fit_text_box(state, *index);
  state.preview_dirty = true;
  state.changed = true;
  return true;
}

Effect outcome(bool layer_written) { return layer_written ? kLayer : kStyle; }

std::optional<OverlayMode> selected_mode(const AnnotateState& state) {
  const auto index = valid_selection(state);
  if (!index) return std::nullopt;
  return state.doc.layers()[*index].mode;
}

// The slider's value into a layer (the layer alone).
void write_layer_value(OverlayLayer& layer, SliderKind kind, float v) {
  switch (kind) {
    case SliderKind::stroke:
      layer.stroke_px = v;
      break;
    case SliderKind::opacity:
      layer.opacity = v;
      break;
    case SliderKind::roundness:
      layer.round = v;
      break;
    case SliderKind::text_size:
      layer.content_mut().text_size = v;
      break;
    case SliderKind::mosaic_cell:
      layer.content_mut().mosaic_cell = v;
      break;
    case SliderKind::blur:
      layer.content_mut().blur_radius = v;
      break;
    case SliderKind::text_bg_radius:
      layer.content_mut().text_bg_radius_px = v;
      break;
    case SliderKind::magnify:
      layer.content_mut().magnify = v;
      break;
  }
}

// The slider's value into the tool default; `spotlight` sends opacity and blur to the
// spotlight's own defaults.
void write_tool_value(ToolStyle& tool, SliderKind kind, float v, bool spotlight) {
  switch (kind) {
    case SliderKind::stroke:
      tool.stroke_px = std::max(v, 1.0f);
      break;
    case SliderKind::opacity:
      if (spotlight)
        tool.spotlight_opacity = v;
      else
        tool.opacity = v;
      break;
    case SliderKind::roundness:
      tool.corner_radius = v;
      break;
    case SliderKind::text_size:
      tool.text_size = v;
      break;
    case SliderKind::mosaic_cell:
      tool.mosaic_cell = v;
      break;
    case SliderKind::blur:
      if (spotlight)
        tool.spotlight_blur = v;
      else
        tool.blur_radius = v;
      break;
    case SliderKind::text_bg_radius:
      tool.text_bg_radius_px = v;
      break;
    case SliderKind::magnify:
      tool.magnify = v;
      break;
  }
}

}  // namespace

void fit_text_box(AnnotateState& state, std::size_t index) {
  if (index >= state.doc.layers().size()) return;
  auto& entry = state.doc.layers_mut()[index];
  if (entry.mode != OverlayMode::text) return;
  // Typed text is fitted as it is shown; the edit's end fits the layer itself.
  if (state.text_edit && state.text_edit->index == index) return;
  const std::string text = entry.layer.content().text;
  vexil_app::shot_annotate::fit_text_layer(entry.layer, text,
                                           float(std::max<uint32_t>(state.image.width, 1)),
                                           float(std::max<uint32_t>(state.image.height, 1)));
}

Effect apply_slot_color(AnnotateState& state, uint8_t slot, std::string_view hex) {
  const auto colour = OverlayColor::parse(hex);
  if (!colour) return {};
  switch (slot) {
    case 0: {
      const bool written = write_layer(state, [&](auto& entry) { entry.layer.color = *colour; });
      state.style.color = std::string(hex);
      state.color_input.reset();
      return outcome(written);
    }
    case 1: {
      const auto mode = selected_mode(state);
      if (state.selected_layer && mode != OverlayMode::text) return {};
      const float radius = state.style.text_bg_radius_px;
      const bool written = write_layer(state, [&](auto& entry) {
        auto& content = entry.layer.content_mut();
        content.text_bg_color = *colour;
        if (!content.text_bg_radius_px) content.text_bg_radius_px = radius;
      });
      state.style.text_bg = true;
      state.style.text_bg_color = colour->to_hex();
      return outcome(written);
    }
    case 2: {
      if (colour->is_transparent()) return {};
      state.style.step_fill_color = colour->value;
      bool written = false;
      if (selected_mode(state) == OverlayMode::step)
        written = write_layer(state,
                              [&](auto& entry) { entry.layer.content_mut().text_color = *colour; });
      return outcome(written);
    }
    default:
      return {};
  }
}

Effect apply_transparent(AnnotateState& state, uint8_t slot) {
  switch (slot) {
    case 0:
      return apply_slot_color(state, 0, "#00000000");
    case 1: {
      const auto mode = selected_mode(state);
      if (state.selected_layer && mode != OverlayMode::text) return {};
      if (mode == OverlayMode::text) {
        const auto& before = state.doc.layers()[*state.selected_layer].layer.content();
        if (before.text_bg_color && !before.text_bg_color->is_transparent())
          state.style.text_bg_color = before.text_bg_color->to_hex();
      }
      const bool written =
          write_layer(state, [](auto& entry) { entry.layer.content_mut().text_bg_color.reset(); });
      state.style.text_bg = false;
      return outcome(written);
    }
    default:
      return {};
  }
}

Effect drag_style_slider(AnnotateState& state, uint8_t kind, float x, float left, float width) {
  if (kind >= kSliderKinds) return {};
  const float t = std::clamp((x - left) / std::max(width, 1.0f), 0.0f, 1.0f);
  float value = tools::slider_value(kind, std::isfinite(t) ? t : 0.0f);
  if (const auto index = valid_selection(state)) {
    // A layer's width on a large picture: the range reaches as far as the picture's scale.
    const float reach = kind == uint8_t(SliderKind::stroke) ? stroke_slider_reach(state) : 1.0f;
    if (reach > 1 && std::isfinite(t)) value = std::round(1 + (20 * reach - 1) * t);
    if (state.style_drag_slider == kind && state.style_drag_layer == *index &&
        state.style_drag_value == value)
      return {};
    // The layer shows the value while the pointer moves; the release takes the undo step from
    // the record as the press found it.
    if (!state.style_drag_before) state.style_drag_before = snapshot(state);
    state.style_drag_slider = kind;
    state.style_drag_layer = *index;
    state.style_drag_value = value;
    write_layer_value(state.doc.layers_mut()[*index].layer, SliderKind(kind), value);
    fit_text_box(state, *index);
    state.preview_dirty = true;
    return {true, true, false};
  }
  write_tool_value(state.style, SliderKind(kind), value, state.tool == Tool::spotlight);
  state.style_drag_slider = kind;
  state.style_drag_layer = SIZE_MAX;
  state.style_drag_value = value;
  return {true, false, false};
}

Effect release_style_slider(AnnotateState& state, uint8_t kind) {
  const std::optional<uint8_t> dragging = state.style_drag_slider;
  if (!dragging) return kStyle;
  if (*dragging != kind) return {};
  state.style_drag_slider.reset();
  std::optional<AnnotateSnapshot> before = std::move(state.style_drag_before);
  state.style_drag_before.reset();
  const std::size_t index = state.style_drag_layer;
  const float v = state.style_drag_value;
  if (index == SIZE_MAX) return kStyle;  // a tool default was dragged
  if (index >= state.doc.layers().size()) {
    // The layer went away meanwhile: nothing to write.
    state.preview_dirty = true;
    return kLayer;
  }
  push_undo_snapshot(state, before ? std::move(*before) : snapshot(state));
  auto& entry = state.doc.layers_mut()[index];
  write_layer_value(entry.layer, SliderKind(kind), v);
  fit_text_box(state, index);
  write_tool_value(state.style, SliderKind(kind), v, entry.mode == OverlayMode::highlight);
  state.preview_dirty = true;
  state.changed = true;
  return kLayer;
}

Effect pick_stroke_style(AnnotateState& state, OverlayStrokeStyle style) {
  state.style.stroke_style = style;
  const bool written = write_layer(state, [&](auto& entry) {
    entry.layer.stroke_style = style;
    entry.layer.dashed = style != OverlayStrokeStyle::solid;
  });
  state.popover.reset();
  return outcome(written);
}

Effect pick_thickness(AnnotateState& state, float width) {
  const float snapped = thickness_chip(width);
  state.style.stroke_px = snapped;
  return outcome(write_layer(state, [&](auto& entry) { entry.layer.stroke_px = snapped; }));
}

Effect pick_arrow_head(AnnotateState& state, OverlayArrowHead head) {
  const bool both = head == OverlayArrowHead::both;
  if (both) head = OverlayArrowHead::filled;
  state.style.arrow_head = head;
  if (both) state.style.both_ends = true;
  const bool written = write_layer(state, [&](auto& entry) {
    entry.layer.arrow_head = head;
    if (both) entry.layer.both_ends = true;
  });
  state.popover.reset();
  return outcome(written);
}

Effect toggle_both_ends(AnnotateState& state) {
  const bool on = !shown_line(state).both_ends;
  state.style.both_ends = on;
  if (state.style.arrow_head == OverlayArrowHead::both)
    state.style.arrow_head = OverlayArrowHead::filled;
  const bool written = write_layer(state, [&](auto& entry) {
    entry.layer.both_ends = on;
    if (entry.layer.arrow_head == OverlayArrowHead::both)
      entry.layer.arrow_head = OverlayArrowHead::filled;
  });
  state.popover.reset();
  return outcome(written);
}

Effect pick_path_kind(AnnotateState& state, OverlayPathKind kind) {
  state.style.path_kind = kind;
  const bool written = write_layer(state, [&](auto& entry) {
    OverlayLayer& layer = entry.layer;
    layer.path_kind = kind;
    if (kind == OverlayPathKind::curved) {
      if (layer.content().points.empty()) layer.reset_curve_controls_directed({});
    } else {
      layer.content_mut().points.clear();
    }
  });
  state.popover.reset();
  return outcome(written);
}

Effect toggle_fill(AnnotateState& state) {
  if (!state.selected_layer) {
    state.style.fill = !state.style.fill;
    return kStyle;
  }
  if (!valid_selection(state)) return {};
  return outcome(write_layer(state, [](auto& entry) {
    if (entry.mode == OverlayMode::box || entry.mode == OverlayMode::circle) {
      entry.mode = OverlayMode::outline;
    } else {
      const OverlayShape shape = entry.layer.shape;
      entry.mode = shape == OverlayShape::circle || shape == OverlayShape::ellipse
                       ? OverlayMode::circle
                       : OverlayMode::box;
    }
  }));
}

Effect step_sides(AnnotateState& state, int delta) {
  const int n = std::clamp(int(shown_line(state).sides) + delta, 3, 12);
  state.style.polygon_sides = uint8_t(n);
  return outcome(write_layer(state, [&](auto& entry) { entry.layer.polygon_sides = uint8_t(n); }));
}

Effect toggle_bold(AnnotateState& state) {
  const bool on = !shown_line(state).bold;
  state.style.text_bold = on;
  if (selected_mode(state) != OverlayMode::text) return kStyle;
  return outcome(
      write_layer(state, [&](auto& entry) { entry.layer.content_mut().text_bold = on; }));
}

Effect pick_highlight_style(AnnotateState& state, vexil_app::overlay::OverlayHighlightStyle style) {
  state.style.highlight_style = style;
  const bool written =
      write_layer(state, [&](auto& entry) { entry.layer.content_mut().highlight_style = style; });
  state.popover.reset();
  return outcome(written);
}

Effect pick_mosaic_style(AnnotateState& state, vexil_app::overlay::OverlayMosaicStyle style) {
  state.style.mosaic_style = style;
  const bool written =
      write_layer(state, [&](auto& entry) { entry.layer.content_mut().mosaic_style = style; });
  state.popover.reset();
  return outcome(written);
}

Effect set_mosaic_erase(AnnotateState& state, bool erase) {
  if (state.mosaic_erase == erase) return {};
  state.mosaic_erase = erase;
  return {true, false, false};
}

std::optional<std::string> open_color_editor(AnnotateState& state, uint8_t slot) {
  if (state.color_editor_slot || slot > 2) return std::nullopt;
  std::string current;
  const auto index = valid_selection(state);
  const auto* layer = index ? &state.doc.layers()[*index] : nullptr;
  switch (slot) {
    case 0:
      current = layer != nullptr ? layer->layer.color.to_hex() : state.style.color;
      break;
    case 1:
      if (layer != nullptr && layer->mode == OverlayMode::text)
        current = layer->layer.content().text_bg_color
                      ? layer->layer.content().text_bg_color->to_hex()
                      : std::string("#00000000");
      else
        current = state.style.text_bg_color;
      break;
    default:
      if (layer != nullptr && layer->mode == OverlayMode::step && layer->layer.content().text_color)
        current = layer->layer.content().text_color->to_hex();
      else if (state.style.step_fill_color)
        current = OverlayColor{*state.style.step_fill_color}.to_hex();
      else
        current = "#FFFFFF";
  }
  state.color_editor_slot = slot;
  state.color_editor_before = snapshot(state);
  return current;
}

Effect color_editor_pick(AnnotateState& state, std::string_view hex) {
  if (!state.color_editor_slot) return {};
  const auto colour = OverlayColor::parse(hex);
  if (!colour || colour->is_transparent()) return {};
  const std::string text = colour->to_hex();
  const auto index = valid_selection(state);
  bool layer = false;
  switch (*state.color_editor_slot) {
    case 0:
      if (index) {
        state.doc.layers_mut()[*index].layer.color = *colour;
        layer = true;
      }
      state.style.color = text;
      break;
    case 1:
      if (state.selected_layer && !(index && state.doc.layers()[*index].mode == OverlayMode::text))
        return {};
      if (index) {
        auto& content = state.doc.layers_mut()[*index].layer.content_mut();
        content.text_bg_color = *colour;
        if (!content.text_bg_radius_px) content.text_bg_radius_px = state.style.text_bg_radius_px;
        layer = true;
      }
      state.style.text_bg = true;
      state.style.text_bg_color = text;
      break;
    default:
      if (index && state.doc.layers()[*index].mode == OverlayMode::step) {
        state.doc.layers_mut()[*index].layer.content_mut().text_color = *colour;
        layer = true;
      }
      state.style.step_fill_color = colour->value;
  }
  if (layer) state.preview_dirty = true;
  return {true, layer, false};
}

Effect close_color_editor(AnnotateState& state) {
  if (!state.color_editor_slot) return {};
  state.color_editor_slot.reset();
  std::optional<AnnotateSnapshot> before = std::move(state.color_editor_before);
  state.color_editor_before.reset();
  if (before && before->layers && *before->layers != state.doc.layers()) {
    push_undo_snapshot(state, std::move(*before));
    state.changed = true;
  }
  return kStyle;
}

Rgb01 color_components(std::string_view hex) {
  while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  uint32_t v = 0;
  bool ok = hex.size() == 6;
  for (char c : hex) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) ok = false;
    v = v * 16 + uint32_t(std::max(d, 0));
  }
  if (!ok) return {0.545, 0.486, 0.965};
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

std::string components_hex(double r, double g, double b) {
  const auto byte = [](double c) {
    if (!std::isfinite(c)) c = 0;
    return std::min(255L, std::lround(std::clamp(c, 0.0, 1.0) * 255));
  };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02lX%02lX%02lX", byte(r), byte(g), byte(b));
  return buf;
}

Effect switch_tab(AnnotateState& state, uint8_t tab) {
  state.props_tab = tab;
  if (tab != 4) {
    state.focus_picking = false;
    state.pose_drag.reset();
  }
  return {true, false, false};
}

}  // namespace vexil_ui::windows::screenshots::editor::props
