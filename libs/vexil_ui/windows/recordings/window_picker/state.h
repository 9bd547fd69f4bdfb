// The recording window picker without Qt: which window a commit takes and what the card over the
// lit window says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/sources.h"

namespace vexil_ui::windows::recordings::window_picker {

using vexil_capture::sources::WindowSource;

// The window a commit records: the system's answer when listed (asked twice), else the frontmost
// listed window under the pointer (the smaller on equal order), else the one lit; none when no
// listed window is found.
std::optional<uint64_t> commit_choice(const std::vector<WindowSource>& windows,
                                      std::optional<uint64_t> under_cursor,
                                      std::optional<uint64_t> under_cursor_again,
                                      std::optional<vexil_capture::Point> pointer,
                                      std::optional<uint64_t> hovered);

struct WindowCard {
  std::string headline;                 // the application's name, else the title
  std::optional<std::string> subtitle;  // the title when it says more than the name
  std::string size;                     // "1280×720"
};
WindowCard window_card(const WindowSource& window);

}  // namespace vexil_ui::windows::recordings::window_picker
