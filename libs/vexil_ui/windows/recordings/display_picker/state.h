// The display picker without Qt: which card goes on which screen. The recording start reads
// `last_display` as the session's number of a display of the capture backend's list, so each
// listed display is matched to the screen of equal geometry and keeps its number there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/sources.h"

namespace vexil_ui::windows::recordings::display_picker {

// A screen as the window system has it.
struct ScreenBounds {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct DisplayCard {
  uint32_t index = 0;  // the display's number in the backend's list: what `last_display` stores
  size_t screen = 0;   // the screen the picker covers
  uint32_t width = 1;  // shown on the card, at least 1
  uint32_t height = 1;
  friend bool operator==(const DisplayCard&, const DisplayCard&) = default;
};

// One card per listed display that a screen of equal geometry shows, in list order. Without a
// list (none read, or empty) the screens are taken by position at their own sizes.
std::vector<DisplayCard> display_cards(
    const std::optional<std::vector<vexil_capture::sources::DisplaySource>>& listed,
    const std::vector<ScreenBounds>& screens);

// "1920×1080".
std::string size_label(uint32_t width, uint32_t height);

}  // namespace vexil_ui::windows::recordings::display_picker
