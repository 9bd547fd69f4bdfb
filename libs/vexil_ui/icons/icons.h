#pragma once

// Icons painted in a colour at any size: the SVG documents of vexil_icons rendered by QtSvg with
// currentColor replaced, and the five drawn icons as stroked paths.

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "vexil_icons/icons.h"

class QPainter;
class QWidget;

namespace vexil_ui::icons {

using vexil_icons::Icon;

// A pixmap of the icon, `size` logical pixels square at `pixel_ratio`, in `colour`. Pixmaps are
// kept by icon, colour, size and ratio, so repainting costs a lookup; at most
// kMaxCachedIconPixmaps of them (colours picked by the user make new ones), past which the cache
// starts again.
inline constexpr int kMaxCachedIconPixmaps = 512;
QPixmap icon_pixmap(Icon icon, const QColor& colour, int size, qreal pixel_ratio = 1.0);
// How many pixmaps the cache holds now.
int cached_icon_pixmaps();

// Paints the icon into `bounds` (a square) in `colour`.
void paint_icon(QPainter& painter, Icon icon, const QColor& colour, const QRectF& bounds);

// A widget showing the icon in a square of `size` pixels in `colour`.
QWidget* icon(Icon icon, const QColor& colour, int size, QWidget* parent = nullptr);

// The outline of a drawn icon inside `bounds`: a box inset by 14 % of the width on every side,
// at least 8 px, holding the icon's strokes. Empty for an icon with an SVG document.
QPainterPath drawn_icon_path(Icon icon, const QRectF& bounds);

// Strokes the drawn icon's path 1.5 px wide in `colour`.
void paint_drawn_icon(QPainter& painter, Icon icon, const QColor& colour, const QRectF& bounds);

// PNG bytes of the icon in black on transparent, `px` pixels square (1 for 0), for template
// images of menus. None for a drawn icon, a document that does not parse, or px above
// 536,870,911.
std::optional<QByteArray> template_png(Icon icon, std::uint64_t px);

// The asset source of the held SVG documents: `load` answers the bytes of an asset path (none
// for a path it does not hold); `list` answers nothing for any folder.
struct IconAssets {
  static std::optional<QByteArray> load(const QString& path);
  static QStringList list(const QString& folder);
};

}  // namespace vexil_ui::icons
