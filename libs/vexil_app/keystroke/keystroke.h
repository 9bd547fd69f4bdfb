// The keystroke display of area recordings: which key caps show at a time (grouping of
// modifiers, the hold time, the staggered appearance of caps in one chord) and their labels.
// Pure functions; keystroke/draw.h draws the result.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/project/capture_event.h"
#include "vexil_app/project/edit_decision.h"

namespace vexil_app::keystroke {

struct KeystrokeChip {
  std::string label;  // the key name
  uint64_t pressed_ms = 0;
  uint64_t appear_ms = 0;
};

// The combination visible at `now_ms`.
struct KeystrokeHud {
  std::vector<KeystrokeChip> chips;
  uint64_t last_press_ms = 0;
  uint64_t now_ms = 0;
  project::KeystrokePosition position = project::KeystrokePosition::BottomCentre;
};

// "shift", "option", "command", "control" and "caps_lock".
bool is_modifier_key(std::string_view key);
// The text shown for a key name: "⌘" for command, "A" for a, "F5" for f5.
std::string pretty_key(std::string_view key);

// The caps visible at `t_ms` from the key presses among `events`, or nothing.
std::optional<KeystrokeHud> keystroke_hud(std::span<const project::CaptureEvent> events,
                                          uint64_t t_ms, const project::KeystrokeStyle& style);

// keystroke_hud with the project's style and its keystroke segments when a project is given,
// with the default style otherwise.
std::optional<KeystrokeHud> resolve_hud(uint64_t t_ms,
                                        std::span<const project::CaptureEvent> events,
                                        const project::EditDecision* project);

}  // namespace vexil_app::keystroke
