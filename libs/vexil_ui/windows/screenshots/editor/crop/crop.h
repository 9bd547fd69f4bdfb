// Crop and slice: the crop rectangle typed as a size in pixels or percent (with the aspect kept
// when locked), applying it (pixels, layers, captures and overlays cut with one undo step) or
// dropping it, and cutting the marked band of rows out of the picture. No Qt.
#pragma once

#include <cstdint>
#include <string>

#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::crop {

// The crop in whole pixels: the pending rectangle, else the new-crop drag in progress, else the
// whole base image.
Size crop_size_px(const AnnotateState& state);
// The size chip's text without its unit: "400 × 200", or in percent "40 × 40".
std::string crop_size_text(const AnnotateState& state);
// The value a size box shows for `axis` (false width): typed text, percent or pixels.
std::string crop_box_text(const AnnotateState& state, bool axis);
// The most characters a crop side is typed with.
inline constexpr std::size_t kCropInputMax = 6;

// A click on a size box: starts typing that axis with the value shown.
void begin_crop_size_input(AnnotateState& state, bool axis);
// Keeps only digits and points, at most 6 characters in all.
void type_crop_size(AnnotateState& state, const std::string& text);

// Applies the typed crop size (nothing when none is typed or it is not above 0); the tool
// becomes crop. No undo step.
bool commit_crop_size(AnnotateState& state);

// Applies the pending crop: one undo step, the layers, captures and pixels cut to it and the
// overlays moved with it; the captures are locked, the selection cleared, the tool select. A
// rectangle with its corner outside the image is refused (nothing changes, no undo step).
Effects commit_crop(AnnotateState& state);
void cancel_crop(AnnotateState& state);
// "Revert to Original": when the shot was cut or restacked since the editor opened, the opening
// shot, captures and layers come back (one undo step); in every case the crop tool stays with the
// whole image marked.
Effects revert_crop(AnnotateState& state);

// Cuts the marked band of rows out (one undo step); refused (the band stays) on an image under
// 3 rows or when the cut cannot be made.
Effects commit_slice(AnnotateState& state);
void cancel_slice(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::crop
