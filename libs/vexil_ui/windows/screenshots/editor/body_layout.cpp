#include "vexil_ui/windows/screenshots/editor/body_layout.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>

#include "vexil_ui/windows/screenshots/editor/props/panel.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

// The heights of the properties and of the layers under the canvas of a body `height` tall: the
// canvas keeps at least two fifths; the properties have room for a few controls to scroll
// through, the layers for a few rows.
struct ColumnHeights {
  int side = 0;
  int layers = 0;
};
ColumnHeights column_heights(int height) {
  return {std::clamp(height * 2 / 5, 120, 420), std::clamp(height / 5, 72, 200)};
}

void free_width(QWidget* w) {
  w->setMinimumWidth(0);
  w->setMaximumWidth(QWIDGETSIZE_MAX);
}

void free_height(QWidget* w) {
  w->setMinimumHeight(0);
  w->setMaximumHeight(QWIDGETSIZE_MAX);
}

// Whether a body `width` wide stands in a column: too narrow for the panels shown beside the
// narrowest canvas.
bool in_column(const BodyParts& parts, int width) {
  const bool layers = parts.layers->isVisibleTo(parts.layers->parentWidget());
  return width < (layers ? parts.layers_width : 0) + kCanvasBesidePanels + props::kPanelWidth;
}

}  // namespace

void lay_out_body(const BodyParts& parts, QSize size) {
  const bool column = in_column(parts, size.width());
  parts.props->set_full_width(column);
  // The layers beside the canvas on its left, or under the properties.
  if (column != (parts.row->direction() == QBoxLayout::TopToBottom)) {
    parts.row->removeWidget(parts.layers);
    parts.row->insertWidget(column ? 2 : 0, parts.layers);
    parts.row->setDirection(column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  }
  if (column) {
    const ColumnHeights heights = column_heights(size.height());
    free_width(parts.layers);
    free_width(parts.overlay);
    parts.layers->setFixedHeight(heights.layers);
    parts.side->setFixedHeight(heights.side);
  } else {
    parts.layers->setFixedWidth(parts.layers_width);
    parts.overlay->setFixedWidth(parts.overlay_width);
    free_height(parts.layers);
    free_height(parts.side);
  }
}

}  // namespace vexil_ui::windows::screenshots::editor
