// The area frame window: a click-through, override-redirect window titled "Vexil Area Guide"
// around the area of a timed shot, drawing a 2-point danger-red border and the area's size. The
// title keeps it out of captures; the recording guide uses the same window.
#pragma once

#include <QWidget>

#include "vexil_ui/windows/area_frame/layout.h"

namespace vexil_ui::windows::area_frame {

inline constexpr const char* kFrameTitle = "Vexil Area Guide";

class AreaFrameView : public QWidget {
 public:
  explicit AreaFrameView(const FrameRect& area, QWidget* parent = nullptr);
  const FrameRect& area() const { return area_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameRect area_;
};

}  // namespace vexil_ui::windows::area_frame
