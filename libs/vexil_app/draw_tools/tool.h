// A drawing tool: its enumeration and the interface through which the editor and the area picker
// have a tool draw its layers. The table of tools is draw_tools.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "vexil_app/overlay/overlay.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_app/text_band.h"

namespace vexil_app::draw_tools {

enum class Tool : uint8_t {
  select,
  arrow,
  rectangle,
  ellipse,
  polygon,
  highlighter,
  spotlight,
  mosaic,
  blur,
  text,
  step,
  pen,
  magnifier,
  crop,
};

// A line of text found in an image `image_width` x `image_height` px (the picture's working
// copy, which may be smaller than the picture).
struct TextLine {
  text_band::Band band;
  uint32_t image_width = 1;
  uint32_t image_height = 1;
};

// A drag that draws a new layer: its ends in fractions of the picture (or of the selection), the
// picture's size in pixels, and Shift held.
struct Drag {
  overlay::OverlayPoint start;
  overlay::OverlayPoint end;
  float width_px = 1;
  float height_px = 1;
  bool shift = false;
  // The pointer's samples along the way, from the start: a stroke runs through them, a curved
  // arrow bows toward them.
  std::span<const overlay::OverlayPoint> trail = {};
  // The text line the press found, for the tools that lay their drag on it.
  std::optional<TextLine> line = std::nullopt;
  // A drag that runs along a line is a swipe: it covers a bar as high as the stroke sets. The
  // editor's drags are; the picker's draw the box dragged.
  bool swipes = false;
  // The drawn ends stay on the picture, where their handles can be reached; the picker's may
  // lie past its selection.
  bool ends_on_picture = false;
  // A freehand stroke, as strokes() started it: the layer runs through the trail.
  bool stroke = false;
  // A click draws a dot: the editor's strokes do; the picker's draw once they reach kMinDragPx.
  bool dots = false;
  // A stroke's box is its samples' bounds and line, which the editor's frame and hit area follow.
  bool frames = false;
  // The stroke shows its samples as they came, not laid on the picture as a kept layer is: the
  // picker's stroke in progress.
  bool raw_samples = false;
};

// What of the bar's and the panel's style decides a layer's kind and shape.
struct ShapeStyle {
  bool fill = false;
  overlay::OverlayShape shape = overlay::OverlayShape::rectangle;
  float stroke_px = 1;  // sets the height of a swipe's bar and the width of a blur brush
  // The highlighter's brush: its freehand ones draw strokes.
  overlay::OverlayHighlightStyle brush = overlay::OverlayHighlightStyle::rect;
};

// Drags shorter than this across and down, in picture px, draw nothing with most tools.
inline constexpr float kMinDragPx = 4;

// Whether `from` and `to` lie kMinDragPx apart across or down on the drag's picture.
inline bool spans(const Drag& drag, overlay::OverlayPoint from, overlay::OverlayPoint to) {
  return std::abs(to.x - from.x) * drag.width_px >= kMinDragPx ||
         std::abs(to.y - from.y) * drag.height_px >= kMinDragPx;
}

class DrawTool {
 public:
  virtual ~DrawTool() = default;
  // The kind of layer a drag draws with `style`; none when it draws nothing.
  virtual std::optional<overlay::OverlayMode> kind(const ShapeStyle& style, bool shift) const = 0;
  // Whether a press with `style` starts a freehand stroke (Drag::stroke) rather than a drag from
  // its start to its end.
  virtual bool strokes(const ShapeStyle&) const { return false; }
  // Whether the drag draws a layer at all: by default one at least kMinDragPx long across or
  // down, and no stroke.
  virtual bool draws(const Drag& drag) const {
    return !drag.stroke && spans(drag, drag.start, drag.end);
  }
  // Gives a new layer of `kind`, already styled by its bar, the drag's shape and geometry.
  virtual void draw(shot_annotate::ShotLayer& entry, const Drag& drag,
                    const ShapeStyle& style) const = 0;
};

}  // namespace vexil_app::draw_tools
