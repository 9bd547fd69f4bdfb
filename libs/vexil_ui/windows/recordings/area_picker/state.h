// The recording area picker's state, without Qt: the drag, the selection it makes (window and
// screen points, the 160 × 90 minimum) and where the start button goes.
#pragma once

#include <cstdint>
#include <optional>

namespace vexil_ui::windows::recordings::area_picker {

inline constexpr uint32_t kMinWidth = 160;
inline constexpr uint32_t kMinHeight = 90;

struct PointF {
  float x = 0;
  float y = 0;
};

struct Selection {
  int32_t local_left = 0;  // window points
  int32_t local_top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t screen_left = 0;  // root points, never below 0
  int32_t screen_top = 0;
  bool valid = false;  // at least 160 × 90
  friend bool operator==(const Selection&, const Selection&) = default;
};

// The selection between two points of a window whose content starts at `origin` on the screen
// (rounded half away from zero; a drag either way gives the same).
Selection selection_between(PointF start, PointF current, PointF origin);

struct StartRow {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  friend bool operator==(const StartRow&, const StartRow&) = default;
};
inline constexpr int32_t kStartButtonHeight = 40;
// 12 under the rectangle, or above it (max(top − 52, 8)) when it would come within 8 of the
// bottom; at least 120 wide.
StartRow start_row(const Selection& s, int32_t content_height);

// The drag: a left press starts a new rectangle, moves follow while the button is down.
class AreaDrag {
 public:
  void press(PointF p);
  void move(PointF p);
  void release(PointF p);
  bool dragging() const { return dragging_; }
  std::optional<Selection> selection(PointF origin) const;
  // The start button shows for a valid selection once the button is up.
  bool start_shown(PointF origin) const;

 private:
  std::optional<PointF> start_;
  std::optional<PointF> current_;
  bool dragging_ = false;
};

}  // namespace vexil_ui::windows::recordings::area_picker
