// How the editor's body stands in its window. Wide, the layers, the canvas and the properties
// stand side by side. A window too narrow for the panels beside a useful canvas (a narrow tile of
// a tiling manager, which gives a window less than its minimum) puts the canvas on top across its
// whole width, the properties under it and the layers at the bottom, each at a share of the
// height.
#pragma once

#include <QSize>

class QBoxLayout;
class QWidget;

namespace vexil_ui::windows::screenshots::editor {

namespace props {
class PropsPanel;
}  // namespace props

// The narrowest canvas that stands beside the panels.
inline constexpr int kCanvasBesidePanels = 320;

struct BodyParts {
  QBoxLayout* row = nullptr;  // the body's layout: `layers`, the canvas and `side`
  QWidget* layers = nullptr;  // shown only while there are layers to list
  QWidget* side = nullptr;    // the properties, and an overlay's panel beside their tabs
  props::PropsPanel* props = nullptr;
  QWidget* overlay = nullptr;  // in `side`, beside the properties' tabs
  int layers_width = 0;        // the layer panel's width beside the canvas
  int overlay_width = 0;       // the overlay panel's width there
};

// Lays the parts out for a body of `size`; nothing changes while the size and the layers' being
// shown stay the same.
void lay_out_body(const BodyParts& parts, QSize size);

}  // namespace vexil_ui::windows::screenshots::editor
