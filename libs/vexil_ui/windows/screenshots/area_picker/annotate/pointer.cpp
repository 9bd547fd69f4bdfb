#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "vexil_app/overlay/geometry.h"
#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/text.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayPoint;
using vexil_app::overlay::OverlayShape;
using vexil_app::shot_annotate::ShotLayer;

constexpr float kHitSlop = 0.03f;
constexpr float kBoundsSlop = 0.012f;
constexpr float kFreehandStep = 0.004f;
// How near (view points) a press must come to a point of the selected arrow to hold it.
constexpr float kGripReach = 10;

float canvas_w(const PickerAnnotateState& a) { return std::max(a.canvas_width, 1.0f); }
float canvas_h(const PickerAnnotateState& a) { return std::max(a.canvas_height, 1.0f); }

// Whether two fractions lie at least the drawing threshold apart on the canvas in x or y.
bool far_enough(const PickerAnnotateState& a, OverlayPoint p, OverlayPoint q) {
  return std::fabs(p.x - q.x) * canvas_w(a) >= kMinDrawPixels ||
         std::fabs(p.y - q.y) * canvas_h(a) >= kMinDrawPixels;
}

float segment_distance(OverlayPoint p, OverlayPoint a, OverlayPoint b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = 0;
  if (len2 >= 1e-8f) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

float polyline_distance(OverlayPoint p, const std::vector<OverlayPoint>& line) {
  if (line.size() == 1) return std::hypot(p.x - line[0].x, p.y - line[0].y);
  float best = INFINITY;
  for (std::size_t i = 1; i < line.size(); ++i)
    best = std::min(best, segment_distance(p, line[i - 1], line[i]));
  return best;
}

bool layer_hit(const PickerAnnotateState& a, const ShotLayer& entry, OverlayPoint p) {
  const OverlayLayer& layer = entry.layer;
  if (entry.mode == OverlayMode::arrow) {
    const auto samples = layer.path_samples(24);
    return !samples.empty() && polyline_distance(p, samples) < kHitSlop;
  }
  if (entry.mode == OverlayMode::pen || entry.mode == OverlayMode::highlighter) {
    const auto& points = layer.content().points;
    if (points.size() >= 2) return polyline_distance(p, points) < kHitSlop;
    if (entry.mode == OverlayMode::pen)
      return polyline_distance(p, {layer.content().from, layer.content().to}) < kHitSlop;
  }
  const auto b = vexil_app::overlay::layer_bounds_norm_canvas(layer, canvas_w(a), canvas_h(a));
  return p.x >= b.x - kBoundsSlop && p.x <= b.x + b.width + kBoundsSlop &&
         p.y >= b.y - kBoundsSlop && p.y <= b.y + b.height + kBoundsSlop;
}

OverlayShape shape_of(const PickerAnnotateState& a, Tool tool) {
  switch (tool) {
    case Tool::rectangle:
      return a.style.shape == uint8_t(OverlayShape::rounded_rect) ? OverlayShape::rounded_rect
                                                                  : OverlayShape::rectangle;
    case Tool::ellipse:
      return a.style.shape == uint8_t(OverlayShape::circle) ? OverlayShape::circle
                                                            : OverlayShape::ellipse;
    default:
      return OverlayShape::polygon;
  }
}

// The start, end or knot of the selected arrow under the pointer.
std::optional<vexil_app::shot_annotate::ArrowGripHit> selected_arrow_grip(
    const PickerAnnotateState& a, const RectF& r, PointF at) {
  if (!a.selected || *a.selected >= a.doc.layers().size()) return std::nullopt;
  const ShotLayer& entry = a.doc.layers()[*a.selected];
  if (entry.mode != OverlayMode::arrow) return std::nullopt;
  const auto distance = [&](OverlayPoint q) {
    return std::hypot(r.x + q.x * r.width - at.x, r.y + q.y * r.height - at.y);
  };
  return vexil_app::shot_annotate::arrow_grip_at(entry.layer, distance, kGripReach);
}

void hold_arrow_point(PickerAnnotateState& a, std::size_t layer,
                      vexil_app::shot_annotate::ArrowGripHit grip) {
  a.doc.checkpoint();
  a.selected = layer;
  a.drag = kMoveKnot;
  a.drag_layer = layer;
  a.drag_grip = grip.grip;
  a.drag_knot = grip.knot;
  ++a.revision;
}

vexil_app::draw_tools::Drag tool_drag(const PickerAnnotateState& a, OverlayPoint start,
                                      OverlayPoint end) {
  return {start, end, canvas_w(a), canvas_h(a)};
}

// What of the bar's style decides the layer a tool with a type of its own draws.
vexil_app::draw_tools::ShapeStyle shape_style(const PickerAnnotateState& a, Tool tool) {
  return {a.style.second_switch, shape_of(a, tool), std::clamp(a.style.size, 1.0f, 192.0f)};
}

// Whether a drag from `start` to `end` draws, as the tool's type says (a step marker from a click).
bool drag_draws(const PickerAnnotateState& a, Tool tool, OverlayPoint start, OverlayPoint end) {
  if (const auto* type = vexil_app::draw_tools::type_of(tool))
    return type->draws(tool_drag(a, start, end));
  return far_enough(a, start, end);
}

// The freehand stroke through `samples`, drawn by the tool whose press started it.
vexil_app::draw_tools::Drag stroke_drag(const PickerAnnotateState& a,
                                        std::span<const OverlayPoint> samples) {
  auto drag = tool_drag(a, samples.empty() ? OverlayPoint{} : samples.front(),
                        samples.empty() ? OverlayPoint{} : samples.back());
  drag.trail = samples;
  drag.stroke = true;
  return drag;
}

bool stroke_draws(const PickerAnnotateState& a, std::span<const OverlayPoint> samples) {
  const auto* type = vexil_app::draw_tools::type_of(a.freehand_tool);
  return type != nullptr && type->draws(stroke_drag(a, samples));
}

// The layer of a stroke that draws, in the bar's colour (black for a text that is no colour)
// and size.
ShotLayer stroke_layer(const PickerAnnotateState& a, const vexil_app::draw_tools::Drag& drag) {
  const auto* type = vexil_app::draw_tools::type_of(a.freehand_tool);
  const auto shape = shape_style(a, a.freehand_tool);
  ShotLayer entry;
  entry.mode = type->kind(shape, false).value_or(OverlayMode::outline);
  entry.layer = OverlayLayer::for_mode(entry.mode);
  entry.layer.enabled = true;
  type->draw(entry, drag, shape);
  entry.layer.color = vexil_app::overlay::OverlayColor::parse(a.style.color)
                          .value_or(vexil_app::overlay::OverlayColor{});
  entry.layer.stroke_px = shape.stroke_px;
  return entry;
}

// The stroke in progress as the pointer left it.
std::optional<ShotLayer> stroke_in_progress(const PickerAnnotateState& a) {
  if (!stroke_draws(a, a.freehand_points)) return std::nullopt;
  auto drag = stroke_drag(a, a.freehand_points);
  drag.raw_samples = true;
  return stroke_layer(a, drag);
}

// The finished stroke through the gesture's samples, kept with an undo step and selected.
void keep_stroke(PickerAnnotateState& a, std::vector<OverlayPoint> samples) {
  if (!stroke_draws(a, samples)) return;
  // A sample without a position cannot be drawn: it is left out.
  std::erase_if(samples, [](OverlayPoint q) { return std::isnan(q.x) || std::isnan(q.y); });
  if (samples.empty()) return;
  ShotLayer entry = stroke_layer(a, stroke_drag(a, samples));
  a.doc.checkpoint();
  a.doc.layers_mut().push_back(std::move(entry));
  a.selected = a.doc.layers().size() - 1;
  ++a.revision;
}

}  // namespace

OverlayPoint normalise(const RectF& r, PointF at) {
  auto axis = [](float v, float origin, float size) {
    return std::clamp((v - origin) / std::max(size, 1.0f), -1.5f, 2.5f);
  };
  return {axis(at.x, r.x, r.width), axis(at.y, r.y, r.height)};
}

std::optional<ShotLayer> shape_layer(const PickerAnnotateState& a, Tool tool, OverlayPoint start,
                                     OverlayPoint end) {
  // Select and Text draw no layer from a drag.
  const auto* type = vexil_app::draw_tools::type_of(tool);
  if (type == nullptr) return std::nullopt;
  const float stroke_px = std::clamp(a.style.size, 1.0f, 192.0f);
  const vexil_app::draw_tools::ShapeStyle shape = shape_style(a, tool);
  // A tool that draws strokes draws no shape.
  if (type->strokes(shape)) return std::nullopt;
  ShotLayer entry;
  entry.mode = type->kind(shape, false).value_or(OverlayMode::outline);
  entry.layer = OverlayLayer::for_mode(entry.mode);
  entry.layer.enabled = true;
  if (entry.mode == OverlayMode::arrow) {
    entry.layer.arrow_head =
        vexil_app::overlay::OverlayArrowHead(std::min<uint8_t>(a.style.arrow_style, 7));
    if (a.style.curved) entry.layer.path_kind = vexil_app::overlay::OverlayPathKind::curved;
  }
  if (entry.mode == OverlayMode::mosaic)
    entry.layer.content_mut().mosaic_style =
        vexil_app::overlay::OverlayMosaicStyle(std::min<uint8_t>(a.style.mosaic_style, 7));
  if (entry.mode == OverlayMode::step) a.doc.write_next_step_label(entry.layer);
  type->draw(entry, tool_drag(a, start, end), shape);
  // The spotlight keeps its own dimming colour.
  if (entry.mode != OverlayMode::highlight)
    if (auto color = vexil_app::overlay::OverlayColor::parse(a.style.color))
      entry.layer.color = *color;
  entry.layer.stroke_px = stroke_px;
  return entry;
}

bool remap_layers_to_selection(PickerAnnotateState& a, const RectF& r) {
  const bool known = a.frame_width > 0;
  const float ox = a.frame_x, oy = a.frame_y, ow = a.frame_width, oh = a.frame_height;
  // Changes of half a point or less keep the old rectangle, so that many small ones add up to a
  // remap instead of letting the layers drift from where they were drawn.
  if (known && std::fabs(ox - r.x) <= 0.5f && std::fabs(oy - r.y) <= 0.5f &&
      std::fabs(ow - std::max(r.width, 1.0f)) <= 0.5f &&
      std::fabs(oh - std::max(r.height, 1.0f)) <= 0.5f)
    return false;
  a.frame_x = r.x, a.frame_y = r.y, a.frame_width = std::max(r.width, 1.0f),
  a.frame_height = std::max(r.height, 1.0f);
  if (!known || a.doc.layers().empty()) return false;
  auto map = [&](OverlayPoint& q) {
    q.x = std::clamp((ox + ow * q.x - a.frame_x) / a.frame_width, -1.5f, 2.5f);
    q.y = std::clamp((oy + oh * q.y - a.frame_y) / a.frame_height, -1.5f, 2.5f);
  };
  for (ShotLayer& entry : a.doc.layers_mut()) {
    OverlayLayer& layer = entry.layer;
    map(layer.center);
    layer.size = std::clamp(layer.size * ow / a.frame_width, 0.002f, 4.0f);
    if (!layer.has_content()) continue;
    auto& content = layer.content_mut();
    map(content.from);
    map(content.to);
    if (content.text_tail) map(*content.text_tail);
    for (OverlayPoint& q : content.points) map(q);
  }
  ++a.revision;
  return true;
}

bool begin_annotate_drag(PickerAnnotateState& a, const RectF& r, PointF at, float cw, float ch) {
  if (!a.tool) return false;
  remap_layers_to_selection(a, r);
  if (at.x < r.x || at.x > r.x + r.width || at.y < r.y || at.y > r.y + r.height) return false;
  a.menu.reset();
  a.canvas_width = std::max(cw, 1.0f);
  a.canvas_height = std::max(ch, 1.0f);
  commit_text_edit(a);
  const OverlayPoint p = normalise(r, at);
  switch (*a.tool) {
    case Tool::text:
      // On a text already there the press reopens it; elsewhere a new box opens.
      if (const auto hit = text_layer_at(a, p)) {
        edit_text_layer(a, *hit);
        return true;
      }
      begin_text(a, p);
      return true;
    case Tool::select: {
      const auto& layers = a.doc.layers();
      // The handles of the selected arrow, then a knot of any arrow, move before an arrow does.
      if (const auto grip = selected_arrow_grip(a, r, at)) {
        hold_arrow_point(a, *a.selected, *grip);
        return true;
      }
      for (std::size_t i = layers.size(); i-- > 0;) {
        if (layers[i].mode != OverlayMode::arrow) continue;
        const auto& knots = layers[i].layer.content().points;
        for (std::size_t k = 0; k < knots.size(); ++k) {
          if (std::hypot(knots[k].x - p.x, knots[k].y - p.y) >= kHitSlop) continue;
          hold_arrow_point(a, i, {vexil_app::shot_annotate::ArrowGrip::knot, k});
          return true;
        }
      }
      a.selected.reset();
      for (std::size_t i = layers.size(); i-- > 0;) {
        if (!layer_hit(a, layers[i], p)) continue;
        a.selected = i;
        a.drag = kMoveLayer;
        a.drag_layer = i;
        a.drag_now = p;
        break;
      }
      ++a.revision;
      return true;
    }
    default:
      break;
  }
  // A tool that draws strokes follows the pointer from the press; the release draws with it
  // whatever tool is chosen meanwhile.
  if (const auto* type = vexil_app::draw_tools::type_of(*a.tool);
      type != nullptr && type->strokes(shape_style(a, *a.tool))) {
    a.freehand_tool = *a.tool;
    a.freehand_points = {p};
    a.drag = kFreehand;
    return true;
  }
  a.drag = kNewShape;
  a.drag_start = a.drag_now = p;
  return true;
}

bool move_annotate_drag(PickerAnnotateState& a, const RectF& r, PointF at) {
  const OverlayPoint p = normalise(r, at);
  if (!a.drag) return false;
  switch (*a.drag) {
    case kNewShape:
      a.drag_now = p;
      return true;
    case kFreehand: {
      const OverlayPoint last = a.freehand_points.back();
      if (std::hypot(p.x - last.x, p.y - last.y) < kFreehandStep) return false;
      a.freehand_points.push_back(p);
      return true;
    }
    case kMoveKnot: {
      if (a.drag_layer >= a.doc.layers().size()) return false;
      vexil_app::shot_annotate::move_arrow_grip(a.doc.layers_mut()[a.drag_layer].layer,
                                                {a.drag_grip, a.drag_knot}, p);
      ++a.revision;
      return true;
    }
    case kMoveLayer: {
      const float dx = p.x - a.drag_now.x, dy = p.y - a.drag_now.y;
      if ((std::fabs(dx) <= 0.0005f && std::fabs(dy) <= 0.0005f) ||
          a.drag_layer >= a.doc.layers().size())
        return false;
      a.doc.patch_translate(a.drag_layer, dx, dy);
      a.drag_now = p;
      ++a.revision;
      return true;
    }
  }
  return false;
}

bool end_annotate_drag(PickerAnnotateState& a, const RectF& r, PointF at) {
  const std::optional<AnnotateDrag> drag = std::exchange(a.drag, std::nullopt);
  const OverlayPoint p = normalise(r, at);
  if (drag == kNewShape) {
    if (!a.tool) return true;
    if (!drag_draws(a, *a.tool, a.drag_start, p)) return true;
    auto entry = shape_layer(a, *a.tool, a.drag_start, p);
    if (!entry) return true;
    a.doc.checkpoint();
    a.doc.layers_mut().push_back(std::move(*entry));
    a.selected = a.doc.layers().size() - 1;
    ++a.revision;
    return true;
  }
  if (drag == kFreehand) {
    a.freehand_points.back() = p;
    keep_stroke(a, std::exchange(a.freehand_points, {}));
    return true;
  }
  return drag.has_value();
}

bool insert_knot_at(PickerAnnotateState& a, const RectF& r, PointF at) {
  if (at.x < r.x || at.x > r.x + r.width || at.y < r.y || at.y > r.y + r.height) return false;
  remap_layers_to_selection(a, r);
  const OverlayPoint p = normalise(r, at);
  const auto& layers = a.doc.layers();
  for (std::size_t i = layers.size(); i-- > 0;) {
    if (layers[i].mode != OverlayMode::arrow || !layer_hit(a, layers[i], p)) continue;
    // Tried on a copy: a failed insert leaves the document and its history as they were.
    OverlayLayer bent = layers[i].layer;
    const auto knot = bent.insert_curve_knot(p.x, p.y);
    if (!knot) return false;
    bent.path_kind = vexil_app::overlay::OverlayPathKind::curved;
    a.doc.checkpoint();
    a.doc.layers_mut()[i].layer = std::move(bent);
    a.selected = i;
    a.drag = kMoveKnot;
    a.drag_layer = i;
    a.drag_grip = vexil_app::shot_annotate::ArrowGrip::knot;
    a.drag_knot = *knot;
    a.drag_now = p;
    ++a.revision;
    return true;
  }
  return false;
}

std::vector<ArrowHandle> arrow_handles(const PickerAnnotateState& a, const RectF& r) {
  if (a.drag == kNewShape || a.drag == kFreehand || !a.selected ||
      *a.selected >= a.doc.layers().size())
    return {};
  const ShotLayer& entry = a.doc.layers()[*a.selected];
  if (entry.mode != OverlayMode::arrow) return {};
  const auto& c = entry.layer.content();
  const auto in_view = [&](OverlayPoint q, bool clamped) {
    if (clamped) q = {std::clamp(q.x, 0.0f, 1.0f), std::clamp(q.y, 0.0f, 1.0f)};
    return PointF{r.x + q.x * r.width, r.y + q.y * r.height};
  };
  std::vector<ArrowHandle> handles = {{in_view(c.from, true), false}};
  if (entry.layer.path_kind == vexil_app::overlay::OverlayPathKind::curved)
    for (const OverlayPoint& q : c.points) handles.push_back({in_view(q, false), true});
  handles.push_back({in_view(c.to, true), false});
  return handles;
}

std::optional<ShotLayer> drag_preview_layer(const PickerAnnotateState& a) {
  if (!a.tool) return std::nullopt;
  if (a.drag == kNewShape) {
    if (!drag_draws(a, *a.tool, a.drag_start, a.drag_now)) return std::nullopt;
    return shape_layer(a, *a.tool, a.drag_start, a.drag_now);
  }
  if (a.drag == kFreehand) return stroke_in_progress(a);
  return std::nullopt;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
