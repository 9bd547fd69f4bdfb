#include "vexil_ui/windows/screenshots/editor/canvas/live.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_tail.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayPathKind;
using vexil_app::overlay::OverlayPoint;
using vexil_app::shot_annotate::LayerList;
using vexil_app::shot_annotate::LayerSnapshot;
using vexil_app::shot_annotate::ShotLayer;

namespace {

float image_w(const AnnotateState& s) { return float(std::max<uint32_t>(s.image.width, 1)); }
float image_h(const AnnotateState& s) { return float(std::max<uint32_t>(s.image.height, 1)); }

std::vector<ShotLayer> drag_layers(const AnnotateState& state) {
  if (!state.drag) return {};
  std::vector<OverlayPoint> trail;
  switch (state.drag->kind) {
    case kNewShape:
    case kStroke: {
      const DragSpec spec = current_drag_spec(state, trail);
      if (auto l = drag_to_layer(picture_style(state.style, state.image.width, state.image.height),
                                 state.doc, spec))
        return {*l};
      return {};
    }
    case kStepDrag: {
      const AnnotateDrag& d = *state.drag;
      if (d.index < state.doc.layers().size()) return {};
      return step_layers(
          state.style, state.doc, {d.start.x, d.start.y},
          d.moved ? OverlayPoint{d.current.x, d.current.y} : OverlayPoint{d.start.x, d.start.y},
          state.image.width, state.image.height);
    }
    default:
      return {};
  }
}

// The four corners of a box of image px turned by `degrees` about its centre, in canvas px.
std::array<Point, 4> turned_corners(const AnnotateState& s, float x, float y, float w, float h,
                                    float degrees) {
  const float cx = x + w / 2, cy = y + h / 2;
  const float r = (std::isfinite(degrees) ? degrees : 0) * float(M_PI) / 180.0f;
  const float c = std::cos(r), sn = std::sin(r);
  const std::array<Point, 4> local = {Point{x, y}, Point{x + w, y}, Point{x + w, y + h},
                                      Point{x, y + h}};
  std::array<Point, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const float dx = local[i].x - cx, dy = local[i].y - cy;
    const Point px{cx + dx * c - dy * sn, cy + dx * sn + dy * c};
    out[i] = image_to_view(s, {px.x / image_w(s), px.y / image_h(s)});
  }
  return out;
}

Point mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The rotate knob: beyond the top right corner on the line from the box's centre, so that it lies
// in that corner's rotate zone whatever the box's turn.
Point knob_beyond(const std::array<Point, 4>& corners) {
  const Point centre = mid(corners[0], corners[2]);
  const float dx = corners[1].x - centre.x, dy = corners[1].y - centre.y;
  const float length = std::max(std::hypot(dx, dy), 1e-3f);
  return {corners[1].x + dx / length * kRotateKnobOffset,
          corners[1].y + dy / length * kRotateKnobOffset};
}

// Layer `i` as the canvas shows it (the text being typed fitted to its text).
vexil_app::overlay::OverlayLayer shown_layer(const AnnotateState& state, std::size_t i) {
  if (state.text_edit && state.text_edit->index == i)
    if (auto typed = layers::typed_layer(state)) return *typed;
  return state.doc.layers()[i].layer;
}

}  // namespace

LayerSnapshot live_layers(const AnnotateState& state) {
  auto extra = drag_layers(state);
  auto typed = layers::typed_layer(state);
  if (extra.empty() && !typed) return state.doc.snapshot();
  auto list = std::make_shared<LayerList>(state.doc.layers());
  if (typed) (*list)[state.text_edit->index].layer = std::move(*typed);
  for (auto& l : extra) list->push_back(std::move(l));
  return list;
}

bool can_drag_live(const AnnotateState& state) {
  const auto& t = state.transform;
  const bool turned = t.flip_h || t.flip_v || (t.rotate % 360) != 0;
  return !turned && !state.watermark && (state.background || state.shot_corner_radius < 0.5f);
}

std::optional<LiveSplit> live_split(const AnnotateState& state) {
  if (!state.drag || !state.drag->layers_at_press) return std::nullopt;
  const AnnotateDrag& d = *state.drag;
  LiveSplit split;
  split.key = d.layers_at_press.get();
  switch (d.kind) {
    case kNewShape:
    case kStroke:
    case kStepDrag:
      split.static_layers = d.layers_at_press;
      split.moving = drag_layers(state);
      return split;
    case kLayerMove:
    case kLayerResize:
    case kLayerRotate:
    case kArrowHandle:
    case kArrowBody:
    case kTextTail: {
      std::vector<std::size_t> moving = selected_layers(state);
      if (d.kind != kLayerMove && d.kind != kArrowBody) moving = {d.index};
      const auto& before = *d.layers_at_press;
      const auto& now = state.doc.layers();
      if (now.size() != before.size()) return std::nullopt;
      auto rest = std::make_shared<LayerList>();
      for (std::size_t i = 0; i < before.size(); ++i) {
        if (std::find(moving.begin(), moving.end(), i) != moving.end())
          split.moving.push_back(now[i]);
        else
          rest->push_back(before[i]);
      }
      split.static_layers = std::move(rest);
      return split;
    }
    default:
      return std::nullopt;
  }
}

Rect layer_view_bounds(const AnnotateState& state, const ShotLayer& entry) {
  const float W = image_w(state), H = image_h(state);
  std::vector<Point> corners;
  const auto& c = entry.layer.content();
  if (entry.mode == OverlayMode::arrow) {
    for (const auto& p : entry.layer.path_samples(24))
      corners.push_back(image_to_view(state, {p.x, p.y}));
    corners.push_back(image_to_view(state, {c.from.x, c.from.y}));
    corners.push_back(image_to_view(state, {c.to.x, c.to.y}));
  } else if (!c.points.empty() &&
             (entry.mode == OverlayMode::pen || entry.mode == OverlayMode::blur ||
              entry.mode == OverlayMode::highlighter)) {
    for (const auto& p : c.points) corners.push_back(image_to_view(state, {p.x, p.y}));
  } else {
    const auto box = vexil_app::shot_annotate::layer_pixel_box(entry.layer, W, H);
    for (const Point& k :
         turned_corners(state, box.x, box.y, box.width, box.height, entry.layer.rotate))
      corners.push_back(k);
  }
  if (entry.layer.content().text_tail) {
    const auto& t = *entry.layer.content().text_tail;
    corners.push_back(image_to_view(state, {t.x, t.y}));
  }
  if (corners.empty()) return {};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Point& k : corners) {
    x0 = std::min(x0, k.x);
    x1 = std::max(x1, k.x);
    y0 = std::min(y0, k.y);
    y1 = std::max(y1, k.y);
  }
  // The stroke and arrow heads in view px: image px times the shown scale.
  const Point a = image_to_view(state, {0, 0}), b = image_to_view(state, {1, 0});
  const float scale = std::abs(b.x - a.x) / W;
  const float reach = std::max(4.0f, entry.layer.stroke_px * 3 * std::max(scale, 0.01f));
  return {x0 - reach, y0 - reach, x1 - x0 + 2 * reach, y1 - y0 + 2 * reach};
}

std::vector<SelectionMark> selection_marks(const AnnotateState& state) {
  std::vector<SelectionMark> out;
  const auto& layers = state.doc.layers();
  const float W = image_w(state), H = image_h(state);
  for (std::size_t i : selected_layers(state)) {
    if (i >= layers.size()) continue;
    const ShotLayer& entry = layers[i];
    SelectionMark mark;
    if (entry.mode == OverlayMode::arrow) {
      mark.outline = false;
      const auto& c = entry.layer.content();
      mark.knots.push_back(image_to_view(state, {c.from.x, c.from.y}));
      mark.knots.push_back(image_to_view(state, {c.to.x, c.to.y}));
      if (entry.layer.path_kind == OverlayPathKind::curved)
        for (const auto& p : c.points) mark.knots.push_back(image_to_view(state, {p.x, p.y}));
      out.push_back(std::move(mark));
      continue;
    }
    const auto box = vexil_app::shot_annotate::layer_pixel_box(shown_layer(state, i), W, H);
    mark.corners = turned_corners(state, box.x, box.y, box.width, box.height, entry.layer.rotate);
    const bool editing = state.text_edit && state.text_edit->index == i;
    if (!editing && entry.mode == OverlayMode::text) {
      // The edge middles pull out the bubble's tail; the tail's tip is the fifth, following
      // the pointer while it is pulled.
      if (const auto handles = text_box_handles(state, i))
        mark.handles.assign(handles->begin(), handles->end());
      if (state.drag && state.drag->kind == kTextTail && state.drag->index == i)
        mark.knots.push_back(image_to_view(state, state.drag->current));
      else if (const auto& tail = entry.layer.content().text_tail)
        mark.knots.push_back(image_to_view(state, {tail->x, tail->y}));
    } else if (!editing && entry.mode != OverlayMode::step) {
      const auto& k = mark.corners;
      mark.handles = {k[0], k[1], k[2], k[3]};
      if (state.selected_layer == i) {
        mark.handles.insert(mark.handles.end(),
                            {mid(k[0], k[1]), mid(k[2], k[3]), mid(k[1], k[2]), mid(k[3], k[0])});
      }
    }
    if (!editing && turnable_selection(state) == i) mark.rotate_knob = knob_beyond(mark.corners);
    out.push_back(std::move(mark));
  }
  return out;
}

namespace {

// The box of a placed picture (a capture or an overlay) as shown, with its eight handles.
template <class Item>
SelectionMark picture_mark(const AnnotateState& state, const Item& item) {
  const float s = std::isfinite(item.scale) ? std::max(item.scale, 0.05f) : 0.05f;
  const float w = std::max(float(item.width) * s, 1.0f), h = std::max(float(item.height) * s, 1.0f);
  SelectionMark mark;
  mark.corners = turned_corners(state, item.x, item.y, w, h, item.rotation);
  const auto& k = mark.corners;
  mark.handles = {
      k[0], k[1], k[2], k[3], mid(k[0], k[1]), mid(k[2], k[3]), mid(k[1], k[2]), mid(k[3], k[0])};
  return mark;
}

}  // namespace

std::vector<SelectionMark> picture_marks(const AnnotateState& state) {
  std::vector<SelectionMark> out;
  if (state.selected_overlay) {
    const auto shown = overlays::overlays_with_drag(state);
    if (*state.selected_overlay < shown.size())
      out.push_back(picture_mark(state, shown[*state.selected_overlay]));
  }
  // A capture has handles only among others: a single one is the picture itself.
  if (state.selected_capture && state.captures.size() >= 2) {
    const auto shown = captures::captures_with_drag(state);
    if (*state.selected_capture < shown.captures.size())
      out.push_back(picture_mark(state, shown.captures[*state.selected_capture]));
  }
  return out;
}

std::optional<CaptureGhost> capture_ghost(const AnnotateState& state) {
  if (!state.drag || !capture_drag(state.drag->kind) || !state.capture_drag_before)
    return std::nullopt;
  const auto shown = captures::captures_with_drag(state);
  if (state.drag->index >= shown.captures.size()) return std::nullopt;
  const Capture& c = shown.captures[state.drag->index];
  if (!c.image || c.image->size() < std::size_t(c.width) * c.height * 4) return std::nullopt;
  return CaptureGhost{c.image, c.width, c.height, picture_mark(state, c).corners};
}

std::vector<GuideLine> capture_guides(const AnnotateState& state) {
  std::vector<GuideLine> out;
  if (!state.drag || state.drag->kind != kCaptureMove) return out;
  const auto guide = captures::captures_with_drag(state).guide;
  if (!guide) return out;
  const float W = std::max(image_w(state), 1.0f), H = std::max(image_h(state), 1.0f);
  if (guide->snapped_x)
    out.push_back(
        {image_to_view(state, {guide->x / W, 0}), image_to_view(state, {guide->x / W, 1})});
  if (guide->snapped_y)
    out.push_back(
        {image_to_view(state, {0, guide->y / H}), image_to_view(state, {1, guide->y / H})});
  return out;
}

std::optional<Rect> text_input_box(const AnnotateState& state) {
  const auto typed = layers::typed_layer(state);
  if (!typed) return std::nullopt;
  const auto& layer = *typed;
  const float W = image_w(state), H = image_h(state);
  const auto box = vexil_app::shot_annotate::layer_pixel_box(layer, W, H);
  const Point a = image_to_view(state, {box.x / W, box.y / H});
  const Point b = image_to_view(state, {(box.x + box.width) / W, (box.y + box.height) / H});
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

std::optional<Rect> mosaic_erase_box(const AnnotateState& state) {
  if (!state.mosaic_erase || !state.drag || state.drag->kind != kNewShape ||
      state.tool != Tool::mosaic)
    return std::nullopt;
  std::vector<OverlayPoint> trail;
  const DragSpec spec = current_drag_spec(state, trail);
  const auto area =
      erase_area(picture_style(state.style, state.image.width, state.image.height), spec);
  if (!area) return std::nullopt;
  const Point a = image_to_view(state, {area->x, area->y});
  const Point b = image_to_view(state, {area->x + area->width, area->y + area->height});
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
