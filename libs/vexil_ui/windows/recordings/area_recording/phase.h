// The phase of an area recording, apart from the recording's state so that the picker, which
// follows it, keeps a light header.
#pragma once

#include <cstdint>

namespace vexil_ui::windows::recordings::area_recording {

enum class RegionPhase : uint8_t {
  Idle = 0,
  Countdown = 1,
  Recording = 2,
  Paused = 3,
  Playback = 4
};

}  // namespace vexil_ui::windows::recordings::area_recording
