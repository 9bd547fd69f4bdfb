// The pictures an editor shows, made on the worker pool: the working copy (at most 1600 px wide
// by default) and the canvas picture (the shot at most 2048 px wide with its layers burnt in,
// turned and flipped, watermarked and with rounded corners). A result is installed only while
// its generation is still the editor's. No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::picture {

struct PictureJob {
  Pixels pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  vexil_app::shot_annotate::LayerSnapshot layers;
  vexil_app::shot_transform::ShotTransform transform;
  std::optional<vexil_app::shot_watermark::ShotWatermark> watermark;
  float corner_radius = 0;
  // Reference pictures over the layers (none shown in the flash's off phase; opaque in flash).
  std::vector<ImageOverlay> overlays;
  bool overlays_hidden = false;
  bool overlays_opaque = false;
  uint32_t working_max_width = 1600;
  uint64_t generation = 0;
};

struct PictureResult {
  uint64_t generation = 0;
  Pixels working;
  Size working_size;
  Pixels picture;
  Size picture_size;
  // A buffer could not be allocated; nothing else is set.
  bool failed = false;
};

// The job for the editor's current state (the next generation is the caller's to raise).
PictureJob picture_job(const AnnotateState& state);
// Blocking; runs on the worker pool.
PictureResult compose_picture(const PictureJob& job);
// The picture `base` (composed by `compose_picture`) with `layers` drawn over it, laid out on the
// shot's `width` x `height`. Empty pixels when a buffer could not be allocated.
Pixels compose_over(const Pixels& base, Size size,
                    std::span<const vexil_app::shot_annotate::ShotLayer> layers, uint32_t width,
                    uint32_t height);
// Puts a result into the state unless a newer job was started; true when it was installed.
bool install_picture(AnnotateState& state, PictureResult result);

}  // namespace vexil_ui::windows::screenshots::editor::picture
