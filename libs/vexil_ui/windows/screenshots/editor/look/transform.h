// The Transform tab's state: quarter turns (absolute; a click on the current one does nothing)
// and the two mirror flips, each change one undo step. No Qt.
#pragma once

#include <array>
#include <cstdint>

#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::look {

inline constexpr std::array<uint16_t, 4> kRotations = {0, 90, 180, 270};

// The stored rotation as the chips see it: anything but 90, 180 and 270 is 0.
uint16_t shown_rotation(const AnnotateState& state);
Effects click_rotation(AnnotateState& state, uint16_t degrees);
// `which`: 0 mirror left to right, 1 flip top to bottom.
Effects click_flip(AnnotateState& state, uint8_t which);
// Ends every transform change; the look is remembered only when a chosen preset was dropped.
Effects apply_transform(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::look
