// The area picker's hint: one line at the top of the panel saying what a drag does in this mode
// (text recognition looks different from an area capture) or what the chosen tool, the grabbed
// edge or the fixed-size box does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_app/settings/enums.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"

namespace vexil_ui::windows::screenshots::area_picker::panel {

// The catalogue key of the hint, first matching: a tool chosen, an edge grabbed, a fixed-size
// box, then by mode. Empty where no hint shows (an area recording, a scrolling capture that has
// the area and says so itself, a picker closing).
std::string_view hint_key(const PickerState& s);

// The hint's text; the translation hint names `translate_lang`, or none when the text read
// decides the target.
std::string hint_text(const PickerState& s,
                      std::optional<vexil_app::settings::TranslateLang> translate_lang);

}  // namespace vexil_ui::windows::screenshots::area_picker::panel
