// Layout of text layers and of the outline parts that belong to text and step layers: wrapping a
// text to a width and unwrapping it, estimating its width, sizing a text layer's box to its text
// (measured with the text rasteriser), the pointer triangle of a text bubble and the ends of the
// arrow that links two step markers.
//
// Canvas sizes W and H are pixels, raised to at least 1 (a size that is not a number counts as
// 1); layer positions and sizes are fractions of the canvas. Everything written into a layer
// stays finite.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil_app/overlay/geometry.h"
#include "vexil_app/overlay/overlay.h"
#include "vexil_app/shot_annotate/shot_annotate.h"

namespace vexil_app::shot_annotate {

// The family a text layer without a font of its own is measured in.
inline constexpr std::string_view DEFAULT_TEXT_FONT = "SF Pro Text";

// The interface scale of a canvas: its shorter side over 1080, within 0.75..4.
float text_canvas_scale(float canvas_width, float canvas_height);
// A text layer's font size in pixels: scale x (text size, else the stroke width but at least 8),
// within 12..512.
float text_layer_font_px(const overlay::OverlayLayer& layer, float canvas_width,
                         float canvas_height);

// Breaks the text (one paragraph per line) with line feeds wherever the next character would pass
// `line_width` pixels, inside words too, never before a line's first character.
std::string wrap_overlay_text(std::string_view text, float font_size, float line_width);
// The text without any line feed or carriage return.
std::string unwrap_overlay_soft_breaks(std::string_view text);
// Estimated width in pixels of the widest line.
float overlay_text_visual_width(std::string_view text, float font_size);

// Sizes the layer's box to the text wrapped into the space right of `left` (pixels), keeping the
// box's top-left corner at (left, top); the shape becomes a rounded rectangle. A blank text is
// measured as "W". Returns the wrapped text.
std::string fit_text_layer_from(overlay::OverlayLayer& layer, std::string_view text,
                                float canvas_width, float canvas_height, float left, float top);
// Refits the layer from its current box, storing the wrapped text unless the text is blank.
void fit_text_layer(overlay::OverlayLayer& layer, std::string_view text, float canvas_width,
                    float canvas_height);
// Refits every text entry whose text is not blank (after the canvas changed size).
void refit_text_layers(std::vector<ShotLayer>& layers, float canvas_width, float canvas_height);

// Sides of a box: 0 top, 1 right, 2 bottom, 3 left.
int text_bubble_nearest_side(const overlay::OverlayRect& box, overlay::OverlayPoint point);
// The bubble's pointer (base start, tip, base end) from the side of `box` nearest the tail, or
// nothing when the tail lies inside the box or next to that side's middle.
std::optional<std::array<overlay::OverlayPoint, 3>> text_bubble_triangle(
    const overlay::OverlayRect& box, overlay::OverlayPoint tail, float base_size);
// The pointer of a text layer with a tail, in canvas pixels.
std::optional<std::array<overlay::OverlayPoint, 3>> text_bubble_pts_on_canvas(
    const overlay::OverlayLayer& layer, float canvas_width, float canvas_height);

// Start and end (fractions) of an arrow between two step markers at centres a and b with sizes
// size_a and size_b, clear of both markers by a small gap; nothing when they are too close.
std::optional<std::pair<overlay::OverlayPoint, overlay::OverlayPoint>> step_link_arrow_ends(
    overlay::OverlayPoint a, float size_a, overlay::OverlayPoint b, float size_b,
    float canvas_width, float canvas_height);

}  // namespace vexil_app::shot_annotate
