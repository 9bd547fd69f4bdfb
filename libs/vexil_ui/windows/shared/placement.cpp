#include "vexil_ui/windows/shared/placement.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::placement {

namespace {

// The first position keeps the toast's bottom 96 above the screen's bottom edge.
constexpr double kToastTopFromBottom = kToastBottomMargin + kToastHeight;
constexpr QPointF kNoScreenToast{780, 940};

bool holds_with_edges(const QRectF& r, QPointF p) {
  return r.left() <= p.x() && p.x() <= r.left() + r.width() && r.top() <= p.y() &&
         p.y() <= r.top() + r.height();
}

}  // namespace

QPointF toast_origin(std::optional<QPointF> pointer, const std::vector<QRectF>& screens,
                     std::size_t primary) {
  if (screens.empty()) return kNoScreenToast;
  const QRectF* chosen = nullptr;
  if (pointer) {
    for (const QRectF& s : screens) {
      if (holds_with_edges(s, *pointer)) {
        chosen = &s;
        break;
      }
    }
  }
  if (chosen == nullptr) chosen = &screens[primary < screens.size() ? primary : 0];
  return {chosen->x() + (chosen->width() - kToastWidth) / 2,
          chosen->y() + chosen->height() - kToastTopFromBottom};
}

QPointF toast_in_visible_frame(const QRectF& vf, QSizeF size) {
  return {vf.x() + (vf.width() - size.width()) * 0.5,
          vf.y() + vf.height() - kToastBottomMargin - size.height()};
}

QRectF clear_of_open_notices(QRectF wanted, const std::vector<QRectF>& open, double top) {
  // Each move goes above one of them: as many moves as there are notices at most.
  for (size_t moves = 0; moves <= open.size(); ++moves) {
    const auto over = std::find_if(open.begin(), open.end(),
                                   [&](const QRectF& other) { return other.intersects(wanted); });
    if (over == open.end()) break;
    wanted.moveBottom(over->top() - kPanelMargin);
  }
  if (wanted.top() < top) wanted.moveTop(top);
  return wanted;
}

QPointF overlay_origin(const QRectF& vf, QSizeF size, vexil_app::settings::ShotOverlayCorner corner,
                       double offset) {
  using vexil_app::settings::ShotOverlayCorner;
  const double o = std::isnan(offset) ? 0.0 : std::max(offset, 0.0);
  const double left = vf.x() + kOverlayMargin;
  const double right = vf.x() + vf.width() - kOverlayMargin - size.width();
  const double top = vf.y() + kOverlayMargin + o;
  const double bottom = vf.y() + vf.height() - kOverlayMargin - size.height() - o;
  switch (corner) {
    case ShotOverlayCorner::TopLeft:
      return {left, top};
    case ShotOverlayCorner::TopRight:
      return {right, top};
    case ShotOverlayCorner::BottomLeft:
      return {left, bottom};
    default:
      return {right, bottom};
  }
}

QRectF badge_frame(const QRectF& target) {
  constexpr double kInset = kBadgeSize + 8;
  return {target.x() + target.width() - kInset, target.y() + 8, kBadgeSize, kBadgeSize};
}

std::optional<QRectF> screen_holding(QPointF p, const std::vector<QRectF>& screens) {
  if (screens.empty()) return std::nullopt;
  for (const QRectF& s : screens) {
    if (p.x() >= s.x() && p.x() < s.x() + s.width() && p.y() >= s.y() && p.y() < s.y() + s.height())
      return s;
  }
  return QRectF(0, 0, screens.front().width(), screens.front().height());
}

}  // namespace vexil_ui::windows::placement
