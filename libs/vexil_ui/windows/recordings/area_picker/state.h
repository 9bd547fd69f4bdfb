// The recording area picker's state, without Qt: the drag in root pixels (one for the panels of
// every monitor), the selection it makes as one panel shows it (its points, the 160 × 90 minimum
// in points) and where the start button goes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vexil_ui::windows::recordings::area_picker {

inline constexpr uint32_t kMinWidth = 160;
inline constexpr uint32_t kMinHeight = 90;

struct PointF {
  float x = 0;
  float y = 0;
};

// A rectangle of whole root pixels.
struct PixelBox {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// The panel of one monitor: where the monitor starts on the root, in pixels (Qt keeps a screen's
// top-left corner the same in points), its size in pixels and how many pixels a point is.
struct PanelFrame {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  double scale = 1;
  friend bool operator==(const PanelFrame&, const PanelFrame&) = default;
};

// The drag's rectangle between two root points, each edge on a whole pixel (rounded half away
// from zero; a drag either way gives the same).
PixelBox box_between(PointF start, PointF current);

struct Selection {
  // Where the box lies on the panel, in its points (it may reach past the panel's edges).
  double local_left = 0;
  double local_top = 0;
  double local_width = 0;
  double local_height = 0;
  uint32_t width = 0;  // points
  uint32_t height = 0;
  int32_t screen_left = 0;  // root points, never below 0
  int32_t screen_top = 0;
  bool valid = false;  // at least 160 × 90 points
  friend bool operator==(const Selection&, const Selection&) = default;
};

// `box` as `panel` shows it; the size and screen place are in the points of `panel`.
Selection selection_on(const PixelBox& box, const PanelFrame& panel);

// The panel that shows the size and Start of `box`: the one holding its centre, else the one
// it covers most of (the first when it covers none).
size_t label_panel(const PixelBox& box, const std::vector<PanelFrame>& panels);
// The panel holding the top-left corner of `box`, whose points name the stored area.
size_t anchor_panel(const PixelBox& box, const std::vector<PanelFrame>& panels);

struct StartRow {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  friend bool operator==(const StartRow&, const StartRow&) = default;
};
inline constexpr int32_t kStartButtonHeight = 40;
// Under the part of the rectangle on the panel (`left`, `top`, `width`, `height` in its points):
// 12 under it, or above it (max(top − 52, 8)) when it would come within 8 of the bottom; at
// least 120 wide.
StartRow start_row(int32_t left, int32_t top, int32_t width, int32_t height,
                   int32_t content_height);

// The drag in root pixels: a left press starts a new rectangle, moves follow while the button is
// down.
class AreaDrag {
 public:
  void press(PointF p);
  void move(PointF p);
  void release(PointF p);
  bool dragging() const { return dragging_; }
  std::optional<PixelBox> box() const;

 private:
  std::optional<PointF> start_;
  std::optional<PointF> current_;
  bool dragging_ = false;
};

}  // namespace vexil_ui::windows::recordings::area_picker
