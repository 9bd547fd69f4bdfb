// The dwell menu's look, shared by the pickers that show it: the panel and flyout with their
// shadow, and the rows, chips and key badges of `menu_items`, in a dark or light set.
#pragma once

#include <QPainter>
#include <QRectF>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

// How far a panel's shadow reaches past its edge (24-point blur, 8 points down).
inline constexpr int kShadowReach = 24 + 8;

// Paints `items` on a view of size `view`; items wholly outside the painter's clip are skipped.
void paint_menu(QPainter& painter, const std::vector<MenuItem>& items, bool dark, QSizeF view);

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
