// Where the program's panels go, as pure functions over screen rectangles in top-left global
// coordinates (the visible frame is `QScreen::availableGeometry()`, which follows _NET_WORKAREA).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "vexil_app/settings/enums.h"

namespace vexil_ui::windows::placement {

inline constexpr double kToastWidth = 360;
inline constexpr double kToastHeight = 44;
// The toast's bottom edge sits this far above the bottom of the visible frame.
inline constexpr double kToastBottomMargin = 96;
inline constexpr double kOverlayMargin = 16;
inline constexpr double kBadgeSize = 40;
inline constexpr double kPanelMargin = 8;

// The first position of a toast: centred on the first screen whose full bounds hold the pointer
// (edges included), else on the primary one (`primary`, an index into `screens`), 140 above its
// bottom; (780, 940) without screens.
QPointF toast_origin(std::optional<QPointF> pointer, const std::vector<QRectF>& screens,
                     std::size_t primary);

// The final place of a toast of `size` in the visible frame `vf`: centred, 96 above the bottom.
QPointF toast_in_visible_frame(const QRectF& vf, QSizeF size);

// An overlay of `size` in a corner of `vf` (a corner without a name is the bottom right), 16 from
// the edges, pushed `offset` away from its top or bottom edge (a negative or NaN offset counts
// as 0).
QPointF overlay_origin(const QRectF& vf, QSizeF size, vexil_app::settings::ShotOverlayCorner corner,
                       double offset);

// Notices and toasts open at one place near the bottom of a screen: a new one at `wanted` stands
// above those `open` that it would overlap, `kPanelMargin` apart, as a stack; never above `top`.
QRectF clear_of_open_notices(QRectF wanted, const std::vector<QRectF>& open, double top);

// The 40 × 40 badge 8 inside the top-right corner of the window it marks.
QRectF badge_frame(const QRectF& target);

// The first screen that holds `p` (left and top edges in, right and bottom edges out); else the
// first screen's size at (0, 0); none without screens.
std::optional<QRectF> screen_holding(QPointF p, const std::vector<QRectF>& screens);

}  // namespace vexil_ui::windows::placement
