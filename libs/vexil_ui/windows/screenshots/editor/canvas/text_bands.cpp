#include "vexil_ui/windows/screenshots/editor/canvas/text_bands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vexil_app/draw_tools/mosaic/mosaic.h"
#include "vexil_app/text_band.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
#include "vexil_ui/windows/screenshots/editor/drag_kind.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

namespace tb = vexil_app::text_band;

namespace {

std::optional<tb::Band> band_at(const AnnotateState& state, int64_t x, int64_t y) {
  const Size size = state.working_size;
  if (!state.working_pixels || size.width <= 7 || size.height <= 7) return std::nullopt;
  if (x < 0 || y < 0 || x >= int64_t(size.width) || y >= int64_t(size.height)) return std::nullopt;
  return tb::detect_text_band(*state.working_pixels, size.width, size.height, uint32_t(x),
                              uint32_t(y));
}

// A swipe still runs along a line: nearly horizontal, as the flat mosaic bar is.
bool runs_along(const AnnotateState& state, Point from, Point to) {
  return vexil_app::draw_tools::mosaic::runs_along(
      {from.x, from.y}, {to.x, to.y}, float(std::max<uint32_t>(state.image.width, 1)),
      float(std::max<uint32_t>(state.image.height, 1)));
}

}  // namespace

bool snaps_to_text(const AnnotateState& state) {
  const Tool tool = state.tool;
  return tool == Tool::highlighter || (tool == Tool::mosaic && !state.mosaic_erase);
}

void hover_text_band(AnnotateState& state, Point image) {
  if (!state.drag && snaps_to_text(state)) detect_text_band_at(state, image);
}

void grow_stroke_band(AnnotateState& state, Point image) {
  if (!state.drag || !snaps_to_text(state)) return;
  const AnnotateDrag& drag = *state.drag;
  if (drag.kind != kNewShape && drag.kind != kStroke) return;
  const Size size = state.working_size;
  const bool mosaic = state.tool == Tool::mosaic;
  const int64_t px = std::llround(double(image.x) * size.width);
  if (!state.stroke_band || state.stroke_band_from_swipe) {
    if (!mosaic) return;
    // A line met on the way counts only while the swipe runs along it.
    if (!runs_along(state, drag.start, image)) {
      state.stroke_band.reset();
      state.stroke_band_from_swipe = false;
      return;
    }
    if (!state.stroke_band) {
      const int64_t row = std::llround(double(drag.start.y) * size.height);
      if (auto met = band_at(state, px, row)) {
        state.stroke_band = met;
        state.stroke_band_from_swipe = true;
      }
      return;
    }
  }
  const tb::Band before = *state.stroke_band;
  tb::Band band = before;
  const int64_t cy =
      std::clamp<int64_t>(int64_t(band.y) + band.height / 2, 0, int64_t(size.height) - 1);
  const int64_t step = std::max<int64_t>(band.height, 8);
  const bool left = px < int64_t(band.x) + band.width / 2;
  const int64_t edge = left ? int64_t(band.x) : int64_t(band.x) + band.width;
  const int64_t dir = left ? -1 : 1;
  for (const int64_t probe : {px, edge + dir * step / 2, edge + dir * step, edge + 2 * dir * step})
    if (auto found = band_at(state, probe, cy))
      if (auto merged = tb::union_same_line(band, *found)) band = *merged;
  if (mosaic) {
    // The mosaic keeps the line's rows as the press found them: a taller neighbour must not
    // pull the bar over the lines above or below.
    band.y = before.y;
    band.height = before.height;
  }
  state.stroke_band = band;
}

std::optional<BandMarker> band_marker(const AnnotateState& state) {
  if (!snaps_to_text(state)) return std::nullopt;
  if (!state.drag && !state.hover_point) return std::nullopt;
  const Point p = state.drag ? state.drag->current : *state.hover_point;
  const auto& band = state.stroke_band ? state.stroke_band : state.text_band;
  const Point q = image_to_view(state, p);
  if (!band) return BandMarker{{q.x - 4, q.y - 10, 8, 20}, false};
  const float W = float(std::max<uint32_t>(state.working_size.width, 1));
  const float H = float(std::max<uint32_t>(state.working_size.height, 1));
  const float bw = float(std::max<uint32_t>(band->width, 1));
  const float bhp = float(std::max<uint32_t>(band->height, 1));
  const Point tl = image_to_view(state, {float(band->x) / W, float(band->y) / H});
  const Point br = image_to_view(state, {(float(band->x) + bw) / W, (float(band->y) + bhp) / H});
  const float bh = std::max(br.y - tl.y, 8.0f);
  const float mw = std::clamp(0.38f * bh, 8.0f, 36.0f);
  const float pad = 2.2f * bh;
  const float lo = tl.x - pad + mw / 2;
  const float hi = std::max(br.x + pad - mw / 2, lo);
  const float cx = std::clamp(q.x, lo, hi);
  return BandMarker{{cx - mw / 2, tl.y, mw, bh}, true};
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
