// The dwell menu as one panel shows it: its items laid out from the picker state (kept unlit
// while only the pointer moves), the area a new layout repaints, the item under a point, and the
// painting in a dark or light set.
#pragma once

#include <QRegion>
#include <QSizeF>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"

class QPainter;

namespace vexil_app::settings {
struct ScreenshotSettings;
}

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

class ShownMenu {
 public:
  // Lays the items out again for a panel of W × V points; answers the area whose look changed.
  // A closed menu drops its items, and the next opening builds its labels again.
  QRegion relayout(const PickerState& s, const vexil_app::settings::ScreenshotSettings& settings,
                   float view_width, float view_height);
  // The item under a point (the panel itself between rows); none outside the menu.
  const MenuItem* item_at(PointF at) const;
  const std::vector<MenuItem>& items() const { return items_; }
  void paint(QPainter& painter, bool dark, QSizeF view) const;

 private:
  std::vector<MenuItem> items_;
  // The open menu's input without the pointer and its items unlit, kept while the input stays.
  std::optional<MenuInput> input_;
  std::vector<MenuItem> unlit_;
};

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
