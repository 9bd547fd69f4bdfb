// Area recordings made on the area picker: the frames kept as JPEG images, the side tracks
// (pointer, clicks, keys, annotation keyframes), the composition of one frame at its time with
// its overlays, the clock text of the playback bar and the output file names. Plain functions
// over their arguments; the export is in region_record/export.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vexil_app/settings/enums.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_core/result.h"

namespace vexil_app::region_record {

// One recorded frame, compressed (JPEG, quality 80, no chroma subsampling).
struct RegionFrame {
  std::vector<uint8_t> jpeg;
  uint64_t t_ms = 0;
  uint32_t width = 0;
  uint32_t height = 0;

  // `bgra` holds exactly width x height x 4 bytes. A side of 0 or above 65535 fails with the
  // JPEG encoder's text.
  static vexil_core::Result<RegionFrame, std::string> from_bgra(uint64_t t_ms,
                                                                std::span<const uint8_t> bgra,
                                                                uint32_t width, uint32_t height);
  // The frame as BGRA (alpha 255), or the decoder's text.
  static vexil_core::Result<std::vector<uint8_t>, std::string> decode_bgra(const RegionFrame& f);
};

// Positions are fractions of the area's width and height (0 left/top, 1 right/bottom).
struct RegionCursorSample {
  uint64_t t_ms = 0;
  float x = 0;
  float y = 0;
};

// The button pressed; the order indexes the three click switches of the overlay options.
enum class RegionClickKind : uint8_t { Left = 0, Right = 1, Wheel = 2 };

struct RegionClick {
  uint64_t t_ms = 0;
  float x = 0;
  float y = 0;
  RegionClickKind kind = RegionClickKind::Left;
};

struct RegionKeyPress {
  std::string key;  // the capture component's key name: "a", "return", "command", "f5"
  uint64_t t_ms = 0;
};

using shot_annotate::ShotLayer;

// The annotation layers as they are from `t_ms` on.
struct LayerKeyframe {
  std::vector<ShotLayer> layers;
  uint64_t t_ms = 0;
};

// One layer shown from `start_ms` on.
struct TimedLayer {
  ShotLayer layer;
  uint64_t start_ms = 0;
};

// What compose_frame draws. `start_ms`..`end_ms` (inclusive) is the played or exported range.
struct RegionOverlayOptions {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  settings::KeyFilter key_filter = settings::KeyFilter::All;
  bool show_cursor = true;
  bool show_left_click = true;
  bool show_right_click = true;
  bool show_scroll = true;
  bool show_keys = false;
  bool show_progress = false;

  friend bool operator==(const RegionOverlayOptions&, const RegionOverlayOptions&) = default;
};

// The side tracks of a recording, borrowed for composition and export.
struct RegionTracks {
  std::span<const TimedLayer> timed_layers;
  std::span<const LayerKeyframe> keyframes;
  std::span<const RegionCursorSample> cursor;
  std::span<const RegionClick> clicks;
  std::span<const RegionKeyPress> keys;
};

// Exchanges the first and third byte of every whole 4-byte pixel (BGRA <-> RGBA).
std::vector<uint8_t> rgba_to_bgra(std::span<const uint8_t> bytes);

// A new BGRA buffer of the same size with the overlays of `t_ms` drawn: annotation layers,
// pointer arrow, click rings, keystroke display, progress bar. A buffer shorter than its size
// is returned as a copy.
std::vector<uint8_t> compose_frame(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
                                   uint64_t t_ms, const RegionTracks& tracks,
                                   const RegionOverlayOptions& options);

// The timed layers shown at `t_ms`, in list order.
std::vector<const TimedLayer*> layers_at(std::span<const TimedLayer> timed, uint64_t t_ms);

// Appends (layers, t_ms) unless it draws exactly what the last keyframe draws.
void push_layer_keyframe(std::vector<LayerKeyframe>& track, uint64_t t_ms,
                         std::vector<ShotLayer> layers);

// "mm:ss/mm:ss", minutes not capped at 59.
std::string format_clock_pair(uint64_t elapsed_ms, uint64_t total_ms);

// "<dir>/Glimmet-<local timestamp>.<ext>", numbered when taken.
vexil_core::Result<std::filesystem::path, std::string> next_region_record_path(
    const std::filesystem::path& dir, std::string_view extension);
// "<dir>/<stem>.<ext>", then "<stem>-2.<ext>", "-3" ... until a name is free. Leading full stops
// of the extension are dropped.
vexil_core::Result<std::filesystem::path, std::string> unique_media_path(
    const std::filesystem::path& dir, std::string_view stem, std::string_view extension);

}  // namespace vexil_app::region_record
