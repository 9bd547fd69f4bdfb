// The dwell menu as one panel shows it: its items laid out from the picker state (kept unlit
// while only the pointer moves), the area a new layout repaints, the item under a point, and the
// painting in a dark or light set; and what both pickers' panels read from Qt for it (keys,
// shortcuts, an item's tip).
#pragma once

#include <QRegion>
#include <QSizeF>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/layout.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"

class QKeyEvent;
class QPainter;
class QWidget;

namespace vexil_app::settings {
struct ScreenshotSettings;
struct ScreenshotShortcuts;
}  // namespace vexil_app::settings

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

// A key press as the menu reads it: the key's name and its modifiers (Ctrl is `cmd`, the Super
// key `ctrl`).
DwellKey dwell_key_of(const QKeyEvent& event);

// The shortcuts an open menu answers besides its letters, from the settings.
DwellShortcuts dwell_shortcuts_of(const vexil_app::settings::ScreenshotShortcuts& shortcuts);

// Shows the tip of `item` just below it on `view`; hides the tip for none or an item without one.
void show_item_tip(QWidget& view, const MenuItem* item);

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
