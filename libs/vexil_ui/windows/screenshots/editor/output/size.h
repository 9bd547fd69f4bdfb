// The fixed output size of the finished shot: the size presets by group (display, phones,
// tablets, Android, computers), which chip is lit, choosing a group or a preset, and typing a
// width or height (at most 16384 x 32768; a side of 0 is free, both 0 turn the fixed size off).
// None of these takes an undo step. No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::output {

using OutSize = vexil_app::shot_package::OutSize;

inline constexpr uint32_t kMaxOutputWidth = 16384;
inline constexpr uint32_t kMaxOutputHeight = 32768;
inline constexpr uint8_t kOutputGroups = 5;

struct OutputPreset {
  const char* key;  // its label; the chip's id is "chip-" + key
  std::optional<OutSize> size;
};
// The group's label key ("shot-bg-size-group-display", ...) and its presets in chip order.
const char* output_group_label(uint8_t group);
std::span<const OutputPreset> output_presets(uint8_t group);

// The group tab a size belongs to; 0 for none and for a size of no group.
uint8_t output_group_of(const std::optional<OutSize>& size);

// Whether a chip is lit: "Auto" without a size; else a size equal in either orientation.
bool output_preset_selected(const AnnotateState& state, const OutputPreset& preset);
// A group tab: only which presets show changes.
void choose_output_group(AnnotateState& state, uint8_t group);
// A preset chip: its size (none for Auto), a typed side dropped, the group of the size.
Effects choose_output_preset(AnnotateState& state, const std::optional<OutSize>& size);

// A field's text: the typed text while it is typed, else the side, else none ("Auto").
std::optional<std::string> output_field_text(const AnnotateState& state, bool axis);
// The most characters an output side is typed with.
inline constexpr std::size_t kOutputInputMax = 5;

// A click on a field starts typing that side with its value (empty when free).
void begin_output_size_input(AnnotateState& state, bool axis);
// Digits only, at most 5 characters.
void type_output_size(AnnotateState& state, const std::string& text);
// Applies the typed side: an empty or unreadable text frees it; the other side stays only while
// the size is fixed. Nothing when no side is typed.
Effects commit_output_size(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::output
