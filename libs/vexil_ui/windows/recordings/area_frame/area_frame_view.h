// The area frame window: a click-through, override-redirect window with the role
// "Vexil Area Guide" around the area of a timed shot, drawing a 2-point danger-red border and the
// area's size. The role keeps it out of captures. A recording's guide is the same window made from
// the state: it marks a display with corner brackets or an area with a border and its size, and
// closes itself at the first change of the state after which it is no longer wanted.
#pragma once

#include <QWidget>

#include "vexil_ui/windows/recordings/area_frame/layout.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::area_frame {

class AreaFrameView : public QWidget {
  Q_OBJECT

 public:
  explicit AreaFrameView(const FrameRect& area, QWidget* parent = nullptr);
  // A recording's guide.
  AreaFrameView(state::AppState& app, const GuideTarget& target);
  const FrameRect& area() const { return area_; }
  bool full_display() const { return full_display_; }
  bool is_guide() const { return app_ != nullptr; }
  // The guide checks whether the state still wants it; answers false once it closed itself.
  bool check_wanted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Without a compositor a transparent window shows black: the window is cut to what it draws.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A recording's area guide: the window part the border rings, and where the size label sits.
  QRect ring_rect() const;
  QRectF label_rect() const;
  FrameRect area_;
  state::AppState* app_ = nullptr;
  bool full_display_ = false;
  bool closing_ = false;
};

// Whether the state wants a recording guide now.
bool guide_wanted_now(const state::AppState& app);

}  // namespace vexil_ui::windows::recordings::area_frame
