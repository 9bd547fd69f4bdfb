// The drawing the picker shows over its selection, without Qt: the crop with the committed layers
// burnt in (the base, made again only when the layers or the selection change) and a second
// buffer holding the base with the gesture's preview drawn over it. A move of the gesture puts
// the preview's old bounds back from the base and draws the one preview layer: no pass over the
// whole crop per move.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/state.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

// A rectangle of crop pixels, right and bottom excluded.
struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class AnnotateImage {
 public:
  // Brings the shown pixels up to date with the picker's layers and gesture; false when there is
  // nothing to show (no layers, no preview, no selection).
  bool refresh(const PickerState& s, float view_width, float view_height);
  const std::vector<uint8_t>& pixels() const { return shown_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // Drops both buffers (a parked panel keeps no crop).
  void clear();

  // Counters for tests: bases burnt, whole-crop copies into the shown buffer, layers drawn.
  uint64_t base_burns() const { return base_burns_; }
  uint64_t full_copies() const { return full_copies_; }
  uint64_t layers_drawn() const { return layers_drawn_; }

 private:
  void restore(const PixelRect& r);

  std::vector<uint8_t> base_;
  std::vector<uint8_t> shown_;
  uint32_t width_ = 0, height_ = 0;
  uint64_t revision_ = 0;
  RectF rect_;
  bool shown_is_base_ = false;
  // Where the last preview may have drawn; empty when the shown buffer equals the base there.
  PixelRect preview_px_;
  std::optional<vexil_app::shot_annotate::ShotLayer> preview_;
  uint64_t base_burns_ = 0, full_copies_ = 0, layers_drawn_ = 0;
};

// The bounds a layer may draw into on a crop of `width` × `height` pixels, padded for heads,
// caps, markers and text bubbles; clipped to the crop.
PixelRect preview_pixel_bounds(const vexil_app::shot_annotate::ShotLayer& layer, uint32_t width,
                               uint32_t height);

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
