// The camera bubble's arithmetic, without Qt: its corner on the primary screen, when it shows the
// camera and which frames it takes.
#pragma once

#include <cstdint>
#include <optional>

#include "vexil_app/settings/enums.h"

namespace vexil_ui::state {
enum class RecordPhase : uint8_t;
}  // namespace vexil_ui::state

namespace vexil_ui::windows::recordings::camera_pip {

inline constexpr int32_t kPipWidth = 200;
inline constexpr int32_t kPipHeight = 150;
inline constexpr double kPipRadius = 12;

struct ScreenRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct PipPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PipPoint&, const PipPoint&) = default;
};

// 24 in from the side, 24 below the top or 80 above the bottom (the bubble is 150 high), by the
// corner setting; without a primary screen, as on a 1920 × 1080 screen at the origin.
PipPoint pip_origin(vexil_app::settings::PipCorner corner, std::optional<ScreenRect> primary);

// The camera shows while recording or paused and the take records the camera.
bool pip_shown(state::RecordPhase phase, bool session_camera);

// Whether `bytes` hold a whole BGRA frame of width × height (the product taken without overflow).
bool frame_complete(uint64_t bytes, uint32_t width, uint32_t height);

}  // namespace vexil_ui::windows::recordings::camera_pip
