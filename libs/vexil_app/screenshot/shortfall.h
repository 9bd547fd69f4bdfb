// What a long shot lacks of the page it was taken of: a scrolling capture that ended before the
// page did, or left a part of the window out. The shot's card says it; None for a whole shot.
#pragma once

#include <cstdint>

namespace vexil_app::screenshot {

enum class ShotShortfall : uint8_t {
  None,
  LengthCap,    // the length cap was reached: the page goes on past the shot's end
  LostPage,     // the page was lost: the shot ends where it was last joined
  Stopped,      // the run stopped by itself (the wheel could not be kept on the page)
  SideLeftOut,  // a part beside the page that does not scroll is not in the shot
};

}  // namespace vexil_app::screenshot
