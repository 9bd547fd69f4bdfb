#include "vexil_ui/windows/screenshots/editor/props/sections.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using vexil_app::overlay::OverlayArrowHead;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayShape;
using vexil_app::overlay::OverlayStrokeStyle;
using T = Tool;
using M = OverlayMode;

bool is_mode(const Subject& s, std::initializer_list<M> modes) {
  return s.mode && std::find(modes.begin(), modes.end(), *s.mode) != modes.end();
}

// The tool, when it stands for the subject.
bool is_tool(const Subject& s, std::initializer_list<T> tools) {
  return s.tool_counts() && std::find(tools.begin(), tools.end(), s.tool) != tools.end();
}

const OverlayLayer* subject_layer(const AnnotateState& state, const Subject& s) {
  return s.index ? &state.doc.layers()[*s.index].layer : nullptr;
}

// The shortest decimal form of a float ("4", "4.5").
std::string shortest(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

Subject subject_of(const AnnotateState& state) {
  Subject s;
  s.tool = state.tool;
  s.selected = state.selected_layer.has_value();
  if (s.selected && *state.selected_layer < state.doc.layers().size()) {
    s.index = *state.selected_layer;
    s.mode = state.doc.layers()[*s.index].mode;
  }
  return s;
}

Flags flags_of(const Subject& s) {
  Flags f;
  f.spotlight = is_mode(s, {M::highlight}) || is_tool(s, {T::spotlight});
  f.step = is_mode(s, {M::step}) || is_tool(s, {T::step});
  f.text = is_mode(s, {M::text}) || is_tool(s, {T::text});
  f.text_or_step = f.text || f.step;
  f.highlighter = is_mode(s, {M::highlighter}) || is_tool(s, {T::highlighter});
  f.magnifier = is_mode(s, {M::magnifier}) || is_tool(s, {T::magnifier});
  f.mosaic = is_mode(s, {M::mosaic}) || is_tool(s, {T::mosaic});
  f.arrow_line = is_mode(s, {M::arrow}) || is_tool(s, {T::arrow});
  f.outline_line = is_mode(s, {M::outline}) || is_tool(s, {T::rectangle, T::ellipse, T::polygon});
  f.fillable = is_mode(s, {M::box, M::outline, M::circle}) ||
               is_tool(s, {T::rectangle, T::ellipse, T::polygon});
  return f;
}

std::vector<Section> sections(const AnnotateState& state) {
  const Subject s = subject_of(state);
  const Flags f = flags_of(s);
  const OverlayLayer* layer = subject_layer(state, s);
  std::vector<Section> out;
  const auto add = [&](bool shown, Section section) {
    if (shown) out.push_back(section);
  };
  add(f.magnifier, Section::magnify);
  add(!f.spotlight && !is_mode(s, {M::blur}) && s.tool != T::crop && !f.text, Section::color);
  add(f.text, Section::text_bg);
  add(f.step, Section::step_color);
  add(f.outline_line, Section::line_style);
  add(f.arrow_line, Section::arrow_line);
  add(f.fillable, Section::fill_sides);
  add(is_mode(s, {M::arrow, M::box, M::outline, M::circle, M::blur, M::pen, M::magnifier}) ||
          (s.tool_counts() && !is_tool(s, {T::highlighter, T::spotlight, T::crop})),
      Section::stroke);
  const OverlayShape shape = layer != nullptr ? layer->shape : state.style.shape;
  const bool square_corners = shape == OverlayShape::rounded_rect ||
                              shape == OverlayShape::rectangle || shape == OverlayShape::square;
  add(square_corners && (is_mode(s, {M::highlight, M::box, M::outline}) ||
                         is_tool(s, {T::rectangle, T::ellipse, T::polygon})),
      Section::corner_radius);
  add(is_mode(s, {M::highlight, M::arrow, M::box, M::outline, M::circle, M::text, M::highlighter,
                  M::step, M::pen}) ||
          is_tool(s, {T::spotlight}),
      Section::opacity);
  add(is_mode(s, {M::step}) || s.tool == T::step, Section::step_marker);
  add(f.highlighter, Section::highlighter);
  add(f.mosaic, Section::mosaic);
  add(is_mode(s, {M::blur}) || f.spotlight || is_tool(s, {T::blur}), Section::blur);
  add(f.text_or_step, Section::font);
  add(f.text_or_step, Section::text_size);
  add(f.text, Section::bold_color);
  add(s.selected, Section::footer);
  add(!s.selected && s.tool == T::select, Section::hint);
  return out;
}

const char* section_label_key(Section section, const Flags& flags) {
  switch (section) {
    case Section::magnify:
      return "shot-props-magnify";
    case Section::color:
      return flags.step ? "shot-props-step-fill-color" : "shot-props-color";
    case Section::text_bg:
      return "shot-props-text-bg";
    case Section::step_color:
      return "shot-props-text-color";
    case Section::line_style:
      return "shot-props-line-style";
    case Section::arrow_line:
      return "shot-props-line";
    case Section::fill_sides:
      return "shot-props-fill";
    case Section::stroke:
      return "shot-props-stroke";
    case Section::corner_radius:
      return "shot-props-round";
    case Section::opacity:
      return flags.spotlight ? "shot-props-spotlight-dim" : "shot-props-opacity";
    case Section::blur:
      return flags.spotlight ? "shot-props-spotlight-blur" : "shot-props-blur";
    case Section::text_size:
      return "shot-props-text-size";
    case Section::bold_color:
      return "shot-props-color";
    case Section::font:
      return "shot-props-font";
    case Section::hint:
      return "shot-props-empty";
    default:
      return "";
  }
}

std::optional<SliderKind> section_slider(Section section) {
  switch (section) {
    case Section::magnify:
      return SliderKind::magnify;
    case Section::text_bg:
      return SliderKind::text_bg_radius;
    case Section::stroke:
      return SliderKind::stroke;
    case Section::corner_radius:
      return SliderKind::roundness;
    case Section::opacity:
      return SliderKind::opacity;
    case Section::blur:
      return SliderKind::blur;
    case Section::text_size:
      return SliderKind::text_size;
    default:
      return std::nullopt;
  }
}

float shown_value(const AnnotateState& state, SliderKind kind) {
  const Subject s = subject_of(state);
  const Flags f = flags_of(s);
  const ToolStyle& tool = state.style;
  const OverlayLayer* layer = subject_layer(state, s);
  if (layer != nullptr && state.style_drag_slider == uint8_t(kind) &&
      state.style_drag_layer == *s.index)
    return state.style_drag_value;
  const float blur_fallback = f.spotlight ? tool.spotlight_blur : tool.blur_radius.value_or(0.0f);
  if (layer == nullptr) {
    switch (kind) {
      case SliderKind::stroke:
        return tool.stroke_px;
      case SliderKind::opacity:
        return tool.spotlight_opacity;
      case SliderKind::roundness:
        return tool.corner_radius;
      case SliderKind::text_size:
        return tool.text_size;
      case SliderKind::mosaic_cell:
        return tool.mosaic_cell;
      case SliderKind::blur:
        return blur_fallback;
      case SliderKind::text_bg_radius:
        return tool.text_bg_radius_px;
      case SliderKind::magnify:
        return tool.magnify;
    }
    return 0;
  }
  const auto& content = layer->content();
  switch (kind) {
    case SliderKind::stroke:
      return layer->stroke_px;
    case SliderKind::opacity:
      return layer->opacity;
    case SliderKind::roundness:
      return layer->round;
    case SliderKind::text_size:
      return content.text_size.value_or(*s.mode == M::step ? 18.0f : layer->stroke_px);
    case SliderKind::mosaic_cell:
      return content.mosaic_cell;
    case SliderKind::blur:
      return content.blur_radius.value_or(blur_fallback);
    case SliderKind::text_bg_radius:
      return std::clamp(content.text_bg_radius_px.value_or(6.0f), 0.0f, 48.0f);
    case SliderKind::magnify:
      return std::clamp(content.magnify.value_or(2.0f), 1.5f, 8.0f);
  }
  return 0;
}

std::string shown_color(const AnnotateState& state) {
  if (state.color_input) return *state.color_input;
  const Subject s = subject_of(state);
  if (const OverlayLayer* layer = subject_layer(state, s)) return layer->color.to_hex();
  return state.style.color;
}

ShownLine shown_line(const AnnotateState& state) {
  const Subject s = subject_of(state);
  ShownLine out;
  if (const OverlayLayer* layer = subject_layer(state, s)) {
    out.style = layer->stroke_style == OverlayStrokeStyle::solid && layer->dashed
                    ? OverlayStrokeStyle::dashed
                    : layer->stroke_style;
    out.head = layer->arrow_head;
    out.both_ends = layer->both_ends || layer->arrow_head == OverlayArrowHead::both;
    out.path = layer->path_kind;
    out.filled = *s.mode == M::box || *s.mode == M::circle;
    out.shape = layer->shape;
    out.sides = layer->polygon_sides;
    out.bold = layer->content().text_bold;
    out.brush = layer->content().highlight_style;
    out.mosaic = layer->content().mosaic_style;
    out.stroke_px = layer->stroke_px;
  } else {
    const ToolStyle& tool = state.style;
    out.style = tool.stroke_style;
    out.head = tool.arrow_head;
    out.both_ends = tool.both_ends || tool.arrow_head == OverlayArrowHead::both;
    out.path = tool.path_kind;
    out.filled = tool.fill;
    out.shape = tool.shape;
    out.sides = tool.polygon_sides;
    out.bold = tool.text_bold;
    out.brush = tool.highlight_style;
    out.mosaic = tool.mosaic_style;
    out.stroke_px = tool.stroke_px;
  }
  if (out.head == OverlayArrowHead::both) out.head = OverlayArrowHead::filled;
  return out;
}

bool mosaic_blurs(vexil_app::overlay::OverlayMosaicStyle style) {
  return style == vexil_app::overlay::OverlayMosaicStyle::blur_smooth ||
         style == vexil_app::overlay::OverlayMosaicStyle::blur_secure;
}

float stroke_slider_reach(const AnnotateState& state) {
  if (subject_layer(state, subject_of(state)) == nullptr) return 1;
  const float scale = float(std::min(state.image.width, state.image.height)) / 1080.0f;
  return std::isfinite(scale) ? std::max(scale, 1.0f) : 1.0f;
}

SliderReading slider_reading(uint8_t kind, float value, float reach) {
  struct Range {
    float min, max;
  };
  static constexpr Range kRanges[] = {{1, 20}, {0.05f, 1}, {0, 0.5f}, {12, 64},
                                      {4, 32}, {2, 24},    {0, 24},   {1.5f, 8}};
  const Range range = kRanges[std::min<uint8_t>(kind, 7)];
  SliderReading out{range.min, range.max, 0, {}, false};
  if (kind == 0 && reach > 1) out.max = range.max * reach;
  float knob = value;
  if ((kind == 4 || kind == 5) && !(value > 0)) {
    out.is_auto = true;
    knob = kind == 4 ? 14.0f : 10.0f;
  }
  const float f = (knob - out.min) / (out.max - out.min);
  out.fraction = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
  if (out.is_auto) return out;
  switch (kind) {
    case 1:
    case 2:
      out.text = std::to_string(int(std::lround(value * 100))) + "%";
      break;
    case 6:
      out.text = shortest(value) + "px";
      break;
    case 0:
    case 3:
    case 4:
    case 5:
      out.text = shortest(value);
      break;
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.1f\u00d7", double(value));
      out.text = buf;
    }
  }
  return out;
}

float thickness_chip(float w) {
  const float d14 = std::abs(w - 14), d24 = std::abs(w - 24), d40 = std::abs(w - 40);
  if (d40 < d14 && d40 < d24) return 40;
  if (d14 < d24) return 14;
  return 24;
}

}  // namespace vexil_ui::windows::screenshots::editor::props
