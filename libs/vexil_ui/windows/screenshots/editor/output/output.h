// What leaves the editor, without Qt: the finished picture at the shot's full size (layers burnt
// in, turned and flipped, watermarked, corners rounded) as PNG bytes for the clipboard, and the
// editor's record as the input of a .glim save together with the name a first save suggests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::output {

// Everything the finished picture is made of, copied from the record (pixels shared).
struct OutputJob {
  Pixels pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  vexil_app::shot_annotate::LayerSnapshot layers;
  vexil_app::shot_transform::ShotTransform transform;
  std::optional<vexil_app::shot_watermark::ShotWatermark> watermark;
  float corner_radius = 0;
  // The stage around the shot: a background (the flat path) or a 3D tilt, and the output size.
  std::optional<vexil_app::shot_package::BackgroundStyle> background;
  std::optional<vexil_app::shot_package::OutSize> output_size;
  std::optional<vexil_app::shot_3d::Shot3d> shot3d;
  // The visible image overlays, drawn fully opaque over the layers only when `draw_overlays` is
  // set (the second frame of a comparison GIF), and that GIF's frame delay.
  std::vector<ImageOverlay> overlays;
  bool draw_overlays = false;
  uint32_t gif_delay_ms = 500;
};

OutputJob output_job(const AnnotateState& state);
// True when the finished picture differs from the plain shot: a layer, an image overlay, a
// watermark, a background, rounded corners, a 3D tilt, or a turn or flip (the copy on close copies
// only then).
bool needs_flatten(const AnnotateState& state);
// The finished picture, BGRA; none when the job has no pixels, the stage cannot be composed or a
// buffer cannot be allocated. With a background (no tilt) the watermark lies under the layers,
// which are drawn on the stage; on the bare shot and with a tilt it lies over them.
std::optional<vexil_app::bgra::Image> compose_output(const OutputJob& job);
// The finished picture as PNG; none on any failure (never an empty buffer). `progress`, when
// given, is told when the picture is composed and counts the rows encoded.
std::optional<std::vector<uint8_t>> render_output_png(const OutputJob& job,
                                                      JobProgress* progress = nullptr);

// Seconds since 1970 for the package saves (tests fix it).
std::function<uint64_t()>& package_clock();

// Pixels per point of a shot: its pixel width over the width it covered on screen, at least 1; 1
// for a picture opened from a file (no screen rectangle).
double pixels_per_point(const Shot& shot);

// The shot a pin window gets for the finished picture: baked, no file, the source's mode and
// origin, its size in points (pixels over the source's pixels per point); `unedited` carries the
// plain shot.
Shot pin_shot(const Shot& source, vexil_app::bgra::Image picture);

// The record as a package save takes it; `created_at` 0 lets the save stamp the time.
vexil_app::shot_package::ShotPackageInput package_input(const AnnotateState& state);

// The name a first save suggests: the stem of the file the shot came from with ".glim", else
// the file name of `next_glim_path(folder)`, else "screenshot.glim".
std::string suggested_package_name(const AnnotateState& state, const std::filesystem::path& folder);
// The folder a save or open starts in: the package's or the source file's folder, else
// `screenshot_folder`.
std::filesystem::path default_save_dir(const AnnotateState& state,
                                       const std::filesystem::path& screenshot_folder);

}  // namespace vexil_ui::windows::screenshots::editor::output
