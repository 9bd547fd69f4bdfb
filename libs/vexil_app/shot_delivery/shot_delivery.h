// A finished shot on its way to the user: the shot record the windows share, what a pending
// intent and the after-capture settings make of it, the default look applied in memory, the
// bytes that go to the clipboard, and the picker annotations that belong to one shot only.
// Everything here is Qt-free and may run on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_app/screenshot/capture_mode.h"
#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_app/screenshot/shortfall.h"
#include "vexil_app/shot_3d.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_app/shot_delivery/intent.h"
#include "vexil_app/shot_package/background_style.h"
#include "vexil_app/shot_transform.h"
#include "vexil_app/shot_watermark/shot_watermark.h"

namespace vexil_app::settings {
struct Settings;
}

namespace vexil_app::shot_delivery {

using Pixels = std::shared_ptr<const std::vector<uint8_t>>;

// A finished shot. The pixels (BGRA, rows packed) are shared between the copies the delivery
// hands on; nothing writes into them.
struct ShotImage {
  std::optional<std::pair<double, double>> cursor;
  std::optional<std::filesystem::path> path;
  Pixels pixels;
  screenshot::CaptureRect rect;  // the captured rectangle in global points
  uint32_t width = 0;
  uint32_t height = 0;
  bool baked = false;
  screenshot::ShotCaptureMode mode = screenshot::ShotCaptureMode::Area;
  // The shot before its look was applied.
  std::shared_ptr<const ShotImage> unbaked;
  // The pixels hold an editor's drawings besides the look: an editor opens them as they are (its
  // look cannot be drawn again over `unbaked`).
  bool drawn = false;
  // The picker session the shot was taken from (0: none); only that session's annotations are
  // burnt into it.
  uint64_t picker_session = 0;
  // The file at `path` was written by this very capture's automatic save (an unbaked PNG in the
  // screenshot folder), so a later bake may replace it.
  bool path_from_capture = false;
  // What the shot lacks of its page (a scrolling capture that ended early).
  screenshot::ShotShortfall shortfall = screenshot::ShotShortfall::None;
};

// The annotation layers drawn on a picker, with the session they were drawn in.
struct PickerAnnotations {
  uint64_t session = 0;
  std::vector<shot_annotate::ShotLayer> layers;
  // The picker's tool when the shot was taken, the next step number and format: an editor opened
  // for the shot starts with them.
  std::optional<draw_tools::Tool> tool = std::nullopt;
  uint32_t next_step = 1;
  overlay::StepNumberFormat step_format = overlay::StepNumberFormat::decimal;
};

// The burnt shot when `pending` belongs to the shot's session and has layers; `pending` is
// consumed in that case and left alone otherwise. A canvas that cannot be allocated leaves the
// shot as it is.
ShotImage burn_picker_annotations(ShotImage shot, std::optional<PickerAnnotations>& pending);

// What a delivery does, from the intent and the two after-capture settings.
struct DeliveryPlan {
  bool burn = false;        // burn the picker annotations first
  bool copy = false;        // put the shot on the clipboard
  bool copy_toast = false;  // ... and say so
  bool save = false;        // save into the screenshot folder with "Saved"
  bool annotate = false;
  bool pin = false;
  bool overlay = false;
  friend bool operator==(const DeliveryPlan&, const DeliveryPlan&) = default;
};
DeliveryPlan delivery_plan(ShotIntent intent, bool auto_copy, bool overlay_enabled);

// Pixels per point of a shot: pixel width over the rectangle's width (at least 1 point), at
// least 1.
double scale_factor(uint32_t pixel_width, double rect_width);
// The 1x rule: a shot is scaled down only above 1.01 pixels per point.
bool wants_1x(double factor);

// The user's default look of a finished shot (of the opening background preset).
struct ShotLook {
  shot_transform::ShotTransform transform;
  float canvas_radius = 0;
  std::optional<shot_watermark::ShotWatermark> watermark;
  // A background or a 3D tilt asks for the composition of the still renderer.
  std::optional<shot_package::BackgroundStyle> bg;
  std::optional<shot_package::OutSize> out_size;
  std::optional<shot_3d::Shot3d> three_d;
};

// The look applied: the transform, the watermark and the rounded corners in memory; a background
// or a 3D tilt composed by the still renderer. A shot that is baked already, or has nothing to
// apply, comes back unchanged; a composition that fails is logged and the shot comes back as it
// came. With `settings`, a composed shot is written as PNG: over this capture's own unbaked file
// (rebake_target, history entry updated), else into a new file of the screenshot folder when
// every shot is saved (new history entry); without them, or otherwise, no file is written.
ShotImage save_final_shot(ShotImage shot, const ShotLook& look,
                          const settings::Settings* settings = nullptr);

// Clears the corners outside a quarter circle of `radius` pixels, with a soft edge.
void clip_corners(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, float radius);

// The clipboard's PNG: the look applied, scaled to 1x when `retina_1x` asks for it, encoded
// fast. None when encoding fails.
std::optional<std::vector<uint8_t>> encode_shot_for_clipboard(const ShotImage& shot,
                                                              const settings::Settings& settings,
                                                              const ShotLook& look);

// The path a re-bake writes: the shot's own file when this capture wrote it as an unbaked PNG in
// `folder`; otherwise none (a new file is written beside it).
std::optional<std::filesystem::path> rebake_target(const ShotImage& shot,
                                                   const std::filesystem::path& folder);

}  // namespace vexil_app::shot_delivery
