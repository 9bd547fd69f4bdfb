// Names of saved looks: the name that describes the editor's look, a name no other preset has,
// and the text typed into the name field. Without Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/background/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::background {

inline constexpr size_t kPresetNameLimit = 48;

// "Solid", "Gradient 4K", "None 1234×567", "Watermark", ... in the current language.
std::string default_preset_name(const AnnotateState& state);
// `base` (trimmed, "Preset" when blank) when no name in `taken` equals it ignoring ASCII case,
// else base and the first free number 2..999, else base and `now_ms`.
std::string unique_preset_name(std::string_view base, const std::vector<std::string>& taken,
                               uint64_t now_ms);
// Typed text for the name field: line breaks become spaces; the result keeps at most 48
// characters (UTF-8 sequences kept whole).
std::string preset_name_input(std::string_view current, std::string_view typed);

// ---- the preset menu ----

using vexil_app::shot_bg_preset::ShotBgPreset;

// No background, watermark, turn, flip or 3D pose (the output size does not count).
bool is_plain_look(const AnnotateState& state);
// The preset's look becomes the editor's: background, output size (and its size group),
// watermark, transform, 3D pose; the kept corner radius from the preset's background, else its
// own. The preset becomes the chosen one; the look is kept for the next editor.
Effect apply_preset(AnnotateState& state, const ShotBgPreset& preset);
// No background, output size, watermark or 3D pose, corners 0, no turn or flip; no chosen preset.
Effect reset_plain_look(AnnotateState& state);
// The name a save stores: the typed name trimmed, else the look's own name.
std::string preset_save_name(const AnnotateState& state, std::string_view typed);

}  // namespace vexil_ui::windows::screenshots::editor::background
