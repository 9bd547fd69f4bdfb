// What a pinned shot holds besides its window, without Qt: the full-resolution shot and its
// original, the opacity new pins start with, and the shots the pin hands on (copy, save, edit).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vexil_app/shot_delivery/shot_delivery.h"

namespace vexil_ui::windows::screenshots::pin {

using vexil_app::shot_delivery::Pixels;
using vexil_app::shot_delivery::ShotImage;

struct PinOriginal {
  Pixels pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  vexil_app::screenshot::CaptureRect rect;
};

struct PinShot {
  Pixels pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  vexil_app::screenshot::CaptureRect rect;
  bool baked = false;
  std::optional<PinOriginal> original;
  // The picture holds an editor's drawings: Edit opens it as it is, not its original.
  bool drawn = false;
};

// The pin's shot, or none when the pixels are fewer than width x height x 4 (no pin opens). An
// original whose buffer is short is left out.
std::optional<PinShot> pin_shot(const ShotImage& shot);

// The opacity the last slider move chose in this run (main thread only); none before any.
std::optional<float>& last_pin_opacity();

// The shot a copy or save of the pin (or of its original) works on; none when the original is
// asked for and the pin has none. Marked baked: the pin shows the finished pixels, so no look is
// applied again.
std::optional<ShotImage> output_shot(const PinShot& pin, bool original);

// The file name the save dialog suggests.
std::string suggested_name(bool original);

// The shot handed to the editor: no path, no cursor, mode window, the pin's baked flag, and the
// original as its unbaked shot (mode display).
ShotImage edit_shot(const PinShot& pin);

// Whether the editor takes a shot of this height.
bool editor_takes(uint32_t height);

// The pixels written for a copy, a save or a drag-out: scaled to one pixel per point when
// `retina_1x` asks for it and the shot is denser than 1.01, else the shot as it is.
vexil_app::bgra::Image output_pixels(const ShotImage& shot, bool retina_1x);

}  // namespace vexil_ui::windows::screenshots::pin
