// The layers a pointer gesture makes. One builder serves the live shape shown while the pointer
// moves and the layer stored on release, so what the user sees drawn is what is kept. No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexil_app/draw_tools/tool.h"
#include "vexil_app/overlay/geometry.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_ui/windows/screenshots/editor/tools/tools.h"

namespace vexil_ui::windows::screenshots::editor {
struct Point;
}  // namespace vexil_ui::windows::screenshots::editor

namespace vexil_ui::windows::screenshots::editor::canvas {

// A text line measured in an image of `image_width` x `image_height` px.
using BandIn = vexil_app::draw_tools::TextLine;

struct DragSpec {
  tools::Tool tool = tools::Tool::select;  // Select and Crop draw nothing
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;    // image fractions
  uint32_t width = 1, height = 1;          // the base image, px
  bool shift = false;                      // squares shapes
  bool mosaic_erase = false;
  std::optional<BandIn> band;
  std::span<const vexil_app::overlay::OverlayPoint> trail;  // pointer samples of the drag
  bool stroke = false;  // a freehand stroke: the layer runs through the trail
};

// The style new strokes and shapes take on a picture `width` x `height` px: the line width grows
// with the picture beyond a screen's 1080 px (min side / 1080, in whole pixels), so a line drawn
// on a very large picture is as visible at the zoom that fits it as on a screenshot.
tools::ToolStyle picture_style(const tools::ToolStyle& style, uint32_t width, uint32_t height);

// The layer a drag from (x0, y0) to (x1, y1), or a stroke through its trail, makes with `tool`,
// or none (select, crop, too small a drag). Step markers take `doc`'s next label.
std::optional<vexil_app::shot_annotate::ShotLayer> drag_to_layer(
    const tools::ToolStyle& style, const vexil_app::shot_annotate::AnnotateDoc& doc,
    const DragSpec& drag);

// What of the style decides a layer's kind and shape, and whether a press starts a stroke.
vexil_app::draw_tools::ShapeStyle shape_style(const tools::ToolStyle& style);

// Gives a new layer of `kind` the current style.
void style_layer(const tools::ToolStyle& style, vexil_app::overlay::OverlayMode kind,
                 vexil_app::overlay::OverlayLayer& layer);

// A step click (one marker) or a step drag that links a second marker (marker, link, marker).
std::vector<vexil_app::shot_annotate::ShotLayer> step_layers(
    const tools::ToolStyle& style, const vexil_app::shot_annotate::AnnotateDoc& doc,
    vexil_app::overlay::OverlayPoint start, vexil_app::overlay::OverlayPoint end, uint32_t width,
    uint32_t height);

// An empty text layer placed at `at` (the placeholder text, the current text style).
vexil_app::shot_annotate::ShotLayer text_layer_at(const tools::ToolStyle& style,
                                                  vexil_app::overlay::OverlayPoint at,
                                                  uint32_t width, uint32_t height);

// The rectangle (fractions, min corner and size) a mosaic eraser drag covers: the one a mosaic of
// the same drag with `style` would cover (laid on the text line when it has one, else a flat
// swipe's bar as high as the stroke sets); none under 4 px both ways.
std::optional<vexil_app::overlay::OverlayRect> erase_area(const tools::ToolStyle& style,
                                                          const DragSpec& drag);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
