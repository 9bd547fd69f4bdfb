#include "vexil_ui/windows/screenshots/editor/canvas/press.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_app/text_band.h"
#include "vexil_ui/windows/screenshots/editor/canvas/crop_drag.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/canvas/marquee.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_tail.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayPathKind;

namespace {

// The notice about mosaic and blur is shown once per program run, whichever editor it is in.
std::atomic<bool> g_destructive_noticed{false};

float view_distance(const AnnotateState& state, Point a_image, Point b_image) {
  const Point a = image_to_view(state, a_image);
  const Point b = image_to_view(state, b_image);
  return std::hypot(a.x - b.x, a.y - b.y);
}

void start_drag(AnnotateState& state, DragKind kind, Point at, std::size_t index = 0,
                std::optional<BoxHandle> handle = std::nullopt) {
  AnnotateDrag drag;
  drag.kind = kind;
  drag.index = index;
  drag.handle = handle;
  drag.start = at;
  drag.current = at;
  drag.layers_at_press = state.doc.snapshot();
  const auto& layers = state.doc.layers();
  if (index < layers.size()) drag.layer_before = layers[index].layer;
  state.drag = std::move(drag);
  state.drag_undo = snapshot(state);
  state.drag_points.assign(1, at);
}

void select_only(AnnotateState& state, std::size_t index) {
  state.selected_layer = index;
  state.extra_selected.clear();
  state.selected_capture.reset();
  state.selected_overlay.reset();
}

bool is_selected(const AnnotateState& state, std::size_t index) {
  const auto selected = selected_layers(state);
  return std::find(selected.begin(), selected.end(), index) != selected.end();
}

bool on_corner(const CanvasHit& hit) {
  return hit.handle && vexil_app::shot_annotate::is_corner(*hit.handle);
}

// Ctrl (or Meta) on a corner handle of a selected layer turns it.
bool rotate_on_corner(AnnotateState& state, const PointerInput& in) {
  if (!(in.ctrl || in.meta)) return false;
  const CanvasHit hit = hit_test_at(state, in.image);
  if (hit.kind != HitKind::LayerHandle || !on_corner(hit)) return false;
  state.selected_layer = hit.index;
  start_drag(state, kLayerRotate, in.image, hit.index, hit.handle);
  return true;
}

std::optional<std::size_t> arrow_at(const AnnotateState& state, Point image) {
  const CanvasHit hit = hit_test_at(state, image);
  if (hit.kind != HitKind::Layer) return std::nullopt;
  if (state.doc.layers()[hit.index].mode != OverlayMode::arrow) return std::nullopt;
  return hit.index;
}

// A double click on an arrow puts a knot there; the knot is then dragged.
bool insert_knot(AnnotateState& state, Point image) {
  const auto index = arrow_at(state, image);
  if (!index) return false;
  auto& layer = state.doc.layers_mut()[*index].layer;
  const auto knot = layer.insert_curve_knot(image.x, image.y);
  if (!knot) return false;
  layer.path_kind = OverlayPathKind::curved;
  select_only(state, *index);
  start_drag(state, kArrowHandle, image, *index);
  state.drag->arrow_point = ArrowPoint::knot;
  state.drag->knot = uint8_t(std::min<std::size_t>(*knot, 255));
  return true;
}

// A press of the select tool on empty canvas: on the marked band of rows it reshapes the band;
// Alt marks a new band to cut (Alt+Shift too, for desktops whose window manager takes Alt-drags);
// otherwise a marquee starts (Shift or Ctrl adding to the selection).
void empty_canvas_press(AnnotateState& state, const PointerInput& in) {
  if (on_slice_band(state, in.image) || (in.alt && !in.ctrl)) {
    begin_slice_drag(state, in.image);
    return;
  }
  begin_marquee(state, in.image, in.ctrl || in.shift);
}

// A press of the select tool on what lies under it: a layer, a capture, an overlay, one of their
// handles, or empty canvas.
PointerOutcome press_on_hit(AnnotateState& state, const PointerInput& in, const CanvasHit& hit) {
  PointerOutcome out{true, true, false};
  switch (hit.kind) {
    case HitKind::LayerHandle:
      state.slice_band.reset();
      state.selected_capture.reset();
      if ((in.ctrl || in.meta) && on_corner(hit)) {
        state.selected_layer = hit.index;
        start_drag(state, kLayerRotate, in.image, hit.index, hit.handle);
      } else {
        state.selected_layer = hit.index;
        start_drag(state, kLayerResize, in.image, hit.index, hit.handle);
      }
      return out;
    case HitKind::Layer: {
      state.slice_band.reset();
      state.selected_capture.reset();
      state.selected_overlay.reset();
      if (in.ctrl || in.shift) {
        toggle_layer_selection(state, hit.index);
      } else {
        // A click takes the layer's whole group; a double click goes into the group and takes
        // the member alone.
        if (in.clicks >= 2)
          select_only(state, hit.index);
        else if (is_selected(state, hit.index))
          state.selected_layer = hit.index;
        else
          select_layer(state, hit.index);
        if (in.clicks >= 2 && state.doc.layers()[hit.index].mode == OverlayMode::text) {
          layers::begin_text_edit(state, hit.index, false);
          out.recompose = true;
          return out;
        }
      }
      start_drag(state, kLayerMove, in.image, hit.index);
      state.drag->alt_copy = in.alt;
      return out;
    }
    case HitKind::CaptureHandle:
      // Ctrl on a corner turns the capture; any handle otherwise scales it.
      captures::begin_box_drag(
          state, (in.ctrl || in.meta) && on_corner(hit) ? kCaptureRotate : kCaptureHandle,
          hit.handle, hit.index, in.image);
      return out;
    case HitKind::Capture:
      if (in.ctrl) {
        state.selected_capture = hit.index;
        state.selected_layer.reset();
        state.extra_selected.clear();
        state.selected_overlay.reset();
        return out;
      }
      // A locked capture stays put, and so does one beneath a selected shape (the press drops
      // the shape's selection first): the drag is one on empty canvas.
      if (state.captures[hit.index].locked ||
          (!selected_layers(state).empty() && state.selected_capture != hit.index)) {
        empty_canvas_press(state, in);
        return out;
      }
      captures::begin_box_drag(state, kCaptureMove, std::nullopt, hit.index, in.image);
      return out;
    case HitKind::OverlayHandle:
      captures::begin_box_drag(
          state, (in.ctrl || in.meta) && on_corner(hit) ? kOverlayRotate : kOverlayResize,
          hit.handle, hit.index, in.image);
      return out;
    case HitKind::Overlay:
      if (in.ctrl || in.clicks >= 2) {
        state.selected_overlay = hit.index;
        state.selected_capture.reset();
        state.selected_layer.reset();
        state.extra_selected.clear();
        // A double click centres the overlay on the picture.
        if (!in.ctrl && !state.overlays[hit.index].locked) overlays::center_overlay(state);
        return out;
      }
      if (state.overlays[hit.index].locked) {
        empty_canvas_press(state, in);
        return out;
      }
      captures::begin_box_drag(state, kOverlayMove, std::nullopt, hit.index, in.image);
      return out;
    case HitKind::Nothing:
      empty_canvas_press(state, in);
      return out;
  }
  return out;
}

PointerOutcome select_press(AnnotateState& state, const PointerInput& in) {
  PointerOutcome out{true, true, false};
  if (state.selected_layer) {
    if (auto h = hit_arrow_handle(state, in.image)) {
      start_drag(state, kArrowHandle, in.image, *state.selected_layer);
      state.drag->arrow_point = h->grip;
      state.drag->knot = uint8_t(std::min<std::size_t>(h->knot, 255));
      return out;
    }
  }
  if (const auto text = hit_text_handle(state, in.image)) {
    begin_text_handle_drag(state, *text, in.image);
    return out;
  }
  if (in.clicks >= 2) {
    const auto undo = snapshot(state);
    if (insert_knot(state, in.image)) {
      state.drag_undo = undo;
      return out;
    }
  }
  const CanvasHit hit = hit_test_at(state, in.image);
  // The body of the selected curved arrow: a click puts a knot there, a drag moves the arrow.
  if (hit.kind == HitKind::Layer && state.selected_layer == hit.index && !in.ctrl && !in.shift &&
      state.doc.layers()[hit.index].mode == OverlayMode::arrow &&
      state.doc.layers()[hit.index].layer.path_kind == OverlayPathKind::curved) {
    start_drag(state, kArrowBody, in.image, hit.index);
    state.drag->start_window = in.window;
    return out;
  }
  const bool on_handle = hit.kind == HitKind::LayerHandle || hit.kind == HitKind::CaptureHandle ||
                         hit.kind == HitKind::OverlayHandle;
  // Just outside a corner of the selected shape or picture the press turns it, whatever lies
  // beneath.
  if (const auto zone = on_handle ? std::nullopt : rotate_zone_at(state, in.image)) {
    if (zone->kind == HitKind::LayerHandle)
      start_drag(state, kLayerRotate, in.image, zone->index, zone->handle);
    else if (zone->kind == HitKind::OverlayHandle)
      captures::begin_box_drag(state, kOverlayRotate, zone->handle, zone->index, in.image);
    else
      captures::begin_box_drag(state, kCaptureRotate, zone->handle, zone->index, in.image);
    return out;
  }
  return press_on_hit(state, in, hit);
}

// The press of the current tool, once the press has ended what was open (typing, menus).
PointerOutcome tool_press(AnnotateState& state, const PointerInput& in) {
  const Point p = in.image;
  PointerOutcome out{true, true, false};
  // The tools whose press does more than start a drag; the rest follow the switch.
  switch (state.tool) {
    case Tool::select:
      return select_press(state, in);
    case Tool::arrow:
      if (rotate_on_corner(state, in)) return out;
      if (in.clicks >= 2) {
        const auto undo = snapshot(state);
        if (insert_knot(state, p)) {
          state.drag_undo = undo;
          state.tool = Tool::select;
          return out;
        }
      }
      start_drag(state, kNewShape, p);
      return out;
    case Tool::highlighter: {
      detect_text_band_at(state, p);
      if (!state.text_band) return out;
      state.stroke_band = state.text_band;
      state.stroke_band_from_swipe = false;
      if (vexil_app::draw_tools::type_of(state.tool)->strokes(shape_style(state.style))) {
        // The stroke follows the text line: its samples lie on the line's centre.
        const BandIn band{*state.text_band, state.working_size.width, state.working_size.height};
        const auto on_line = vexil_app::draw_tools::highlighter::on_line(band, p.x);
        start_drag(state, kStroke, {on_line.x, on_line.y});
      } else {
        start_drag(state, kNewShape, p);
      }
      return out;
    }
    case Tool::mosaic:
      if (rotate_on_corner(state, in)) return out;
      if (!g_destructive_noticed.exchange(true)) state.notice = "shot-annotate-destructive";
      detect_text_band_at(state, p);
      state.stroke_band = state.text_band;
      state.stroke_band_from_swipe = false;
      start_drag(state, kNewShape, p);
      return out;
    case Tool::text: {
      if (const auto text = hit_text_handle(state, p)) {
        begin_text_handle_drag(state, *text, p);
        return out;
      }
      push_undo(state);
      state.doc.layers_mut().push_back(
          text_layer_at(state.style, {p.x, p.y}, state.image.width, state.image.height));
      state.changed = true;
      layers::begin_text_edit(state, state.doc.layers().size() - 1, true);
      out.recompose = true;
      return out;
    }
    case Tool::step: {
      if (rotate_on_corner(state, in)) return out;
      const CanvasHit hit = hit_test_at(state, p);
      const bool on_step = (hit.kind == HitKind::Layer || hit.kind == HitKind::LayerHandle) &&
                           state.doc.layers()[hit.index].mode == OverlayMode::step;
      if (on_step) select_only(state, hit.index);
      start_drag(state, kStepDrag, p, on_step ? hit.index : SIZE_MAX);
      return out;
    }
    case Tool::crop:
      begin_crop_drag(state, p);
      return out;
    default:
      break;
  }
  // A tool drawn by a type of its own (draw_tools.h): a freehand stroke follows the pointer from
  // the press; any other drag draws its layer, and a press on the selected layer's corner turns
  // that layer.
  const auto* type = vexil_app::draw_tools::type_of(state.tool);
  if (type == nullptr) return out;
  if (type->strokes(shape_style(state.style)))
    start_drag(state, kStroke, p);
  else if (!rotate_on_corner(state, in))
    start_drag(state, kNewShape, p);
  return out;
}

}  // namespace

std::optional<vexil_app::shot_annotate::ArrowGripHit> hit_arrow_handle(const AnnotateState& state,
                                                                       Point image) {
  if (!state.selected_layer) return std::nullopt;
  const auto& layers = state.doc.layers();
  if (*state.selected_layer >= layers.size()) return std::nullopt;
  const auto& entry = layers[*state.selected_layer];
  if (entry.mode != OverlayMode::arrow) return std::nullopt;
  constexpr float kReach = 10;
  return vexil_app::shot_annotate::arrow_grip_at(
      entry.layer,
      [&](vexil_app::overlay::OverlayPoint p) {
        return view_distance(state, {p.x, p.y}, image);
      },
      kReach);
}

void detect_text_band_at(AnnotateState& state, Point image) {
  const Size size = state.working_size;
  if (!state.working_pixels || state.working_pixels->empty() || size.width <= 7 ||
      size.height <= 7) {
    state.text_band.reset();
    return;
  }
  const float x = std::round(image.x * float(size.width));
  const float y = std::round(image.y * float(size.height));
  if (!(x >= 0 && y >= 0 && x < float(size.width) && y < float(size.height))) {
    state.text_band.reset();
    return;
  }
  state.text_band = vexil_app::text_band::detect_text_band(*state.working_pixels, size.width,
                                                           size.height, uint32_t(x), uint32_t(y));
}

PointerOutcome press(AnnotateState& state, const PointerInput& given) {
  PointerInput in = given;
  const Tool tool = state.tool;
  const bool inside_reach =
      in.image.x >= -0.05f && in.image.x <= 1.05f && in.image.y >= -0.05f && in.image.y <= 1.05f;
  if (!inside_reach && tool != Tool::select && tool != Tool::crop && std::isfinite(in.image.x) &&
      std::isfinite(in.image.y)) {
    // A drawing tool pressed further out on the canvas starts on the picture's nearest edge: the
    // shape dragged in from the margin is drawn, not dropped.
    in.image = {std::clamp(in.image.x, 0.0f, 1.0f), std::clamp(in.image.y, 0.0f, 1.0f)};
  }
  const Point p = in.image;
  PointerOutcome out{true, true, false};
  // A press anywhere on the canvas, its margin too, ends the typing and keeps the text: the keys
  // that follow are tool keys again.
  if (state.text_edit && !state.saving) {
    layers::commit_text(state);
    out.recompose = true;
    return out;
  }
  const bool inside = p.x >= -0.05f && p.x <= 1.05f && p.y >= -0.05f && p.y <= 1.05f;
  if (!inside && !crop_handle_under(state, p) &&
      !(tool == Tool::select && rotate_zone_at(state, p)))
    return {};
  state.alt_held = in.shift || in.alt;
  state.control_held = in.ctrl || in.meta;
  if (state.saving) return out;
  if (state.preset_name_open) state.preset_name_open = false;
  if (state.open_menu) {
    state.open_menu = false;
    state.default_chooser_open = false;
    return out;
  }
  if (state.popover == Popover::Menu) {
    state.popover.reset();
    return out;
  }
  layers::commit_step_label(state);
  // The variant row a tool switch opened closes, and the press goes on: the first drag after
  // choosing a tool draws.
  state.variant_row.reset();
  state.text_band.reset();
  return tool_press(state, in);
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
