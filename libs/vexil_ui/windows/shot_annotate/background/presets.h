// Names of saved looks: the name that describes the editor's look, a name no other preset has,
// and the text typed into the name field. Without Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/shot_annotate/state.h"

namespace vexil_ui::windows::shot_annotate::background {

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

}  // namespace vexil_ui::windows::shot_annotate::background
