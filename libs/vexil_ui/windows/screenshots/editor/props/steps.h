// The step marker section's operations: shape and fill (one style byte), the size of all
// markers, the numbering format and the start number. No Qt.
#pragma once

#include <cstdint>
#include <string>

#include "vexil_app/overlay/overlay.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::props {

// Marker sizes, fractions of the image width.
inline constexpr float kStepSizes[] = {0.044f, 0.06f, 0.084f};

// The selected marker's style, else the tool's.
vexil_app::overlay::OverlayStepStyle current_step_style(const AnnotateState& state);
// The selected marker's size, else the tool's.
float current_step_size(const AnnotateState& state);
// The size chip (0 S, 1 M, 2 L) within 0.006 of `size`, or -1.
int step_size_chip(float size);
// The document's start number in its numbering format.
std::string step_start_text(const AnnotateState& state);

// 0 circle, 1 square; the fill stays. Closes the menu.
Effect pick_step_shape(AnnotateState& state, uint8_t shape);
Effect toggle_step_fill(AnnotateState& state);
// Every marker of the document takes the size (clamped to 0.02..0.2), with one undo step.
Effect pick_step_size(AnnotateState& state, float size);
Effect pick_step_format(AnnotateState& state, vexil_app::overlay::StepNumberFormat format);
// The start number by -1 or +1 within 1..99; nothing at either end.
Effect step_start_delta(AnnotateState& state, int delta);

}  // namespace vexil_ui::windows::screenshots::editor::props
