// The fixed-size card as one panel shows it: its items laid out over the panel while the picker
// holds an editor, the area a new layout repaints, the caret placed and dragged in a field by the
// pointer, and the card painted in a dark or light palette.
#pragma once

#include <QRegion>
#include <utility>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/fixed_size/card_layout.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"

class QPainter;

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

class ShownCard {
 public:
  // Lays the card out again over a panel of W × V points (no items without an editor); answers
  // the area whose look changed. The backdrop dims the whole panel: it comes and goes as a whole.
  QRegion relayout(const FixedSizeEditor* editor, const std::vector<FixedSizePreset>& presets,
                   float view_width, float view_height);
  const std::vector<CardItem>& items() const { return items_; }
  // The item under a point; none off the card and its backdrop.
  const CardItem* item_at(PointF at) const;
  // As in any text field: a click in the active field at `field_left` puts the caret under the
  // pointer and a drag from there selects; a double click selects the whole number.
  void press_field(FixedSizeEditor& editor, float field_left, PointF at, bool double_click);
  // Whether a drag that began in the field being typed goes on.
  bool dragging_field(const FixedSizeEditor* editor) const;
  // Such a drag moved to `at`: answers whether the selection changed.
  bool drag_field(FixedSizeEditor& editor, PointF at);
  // The button went up or another press came: answers whether a field drag was under way.
  bool end_field_drag() { return std::exchange(field_drag_, false); }
  void paint(QPainter& painter, const FixedSizeEditor* editor, bool dark) const;

 private:
  std::vector<CardItem> items_;
  bool field_drag_ = false;
  float field_drag_left_ = 0;
};

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
