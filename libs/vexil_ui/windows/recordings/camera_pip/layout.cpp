#include "vexil_ui/windows/recordings/camera_pip/layout.h"

#include "vexil_ui/state/state.h"

namespace vexil_ui::windows::recordings::camera_pip {

PipPoint pip_origin(vexil_app::settings::PipCorner corner, std::optional<ScreenRect> primary) {
  using vexil_app::settings::PipCorner;
  const ScreenRect d = primary.value_or(ScreenRect{0, 0, 1920, 1080});
  const bool right = corner == PipCorner::BottomRight || corner == PipCorner::TopRight;
  const bool bottom = corner == PipCorner::BottomRight || corner == PipCorner::BottomLeft;
  return {right ? d.x + d.width - 224 : d.x + 24, bottom ? d.y + d.height - 230 : d.y + 24};
}

bool pip_shown(state::RecordPhase phase, bool session_camera) {
  using state::RecordPhase;
  return session_camera && (phase == RecordPhase::Recording || phase == RecordPhase::Paused);
}

bool frame_complete(uint64_t bytes, uint32_t width, uint32_t height) {
  // Divided rather than multiplied: width × height × 4 may not fit in 64 bits.
  if (width == 0 || height == 0) return true;
  return static_cast<uint64_t>(height) <= bytes / 4 / width;
}

}  // namespace vexil_ui::windows::recordings::camera_pip
