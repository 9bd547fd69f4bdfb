// What the Annotate tab's dropdowns and chips offer, in the order they are offered: each choice's
// value, element id and catalogue key (line styles, arrow heads, line paths, highlighter brushes
// and thicknesses, mosaic styles, marker shapes). No Qt.
#pragma once

#include <cstddef>

namespace vexil_ui::windows::screenshots::editor::props {

// A choice of a dropdown or chip row: its value, element id and catalogue key.
struct Choice {
  int value;
  const char* id;
  const char* key;
};

// Line styles in the order they are offered.
inline constexpr Choice kLineStyles[] = {
    {0, "shot-stroke-0", "editor-line-solid"},       {1, "shot-stroke-1", "editor-line-dashed"},
    {4, "shot-stroke-4", "editor-line-long-dash"},   {5, "shot-stroke-5", "editor-line-short-dash"},
    {2, "shot-stroke-2", "editor-line-dotted"},      {3, "shot-stroke-3", "editor-line-dash-dot"},
    {6, "shot-stroke-6", "editor-line-dash-dot-dot"}};
// Arrow heads; Both is never offered.
inline constexpr Choice kHeads[] = {
    {0, "shot-head-None", "editor-arrow-none"},    {4, "shot-head-Stick", "editor-arrow-stick"},
    {1, "shot-head-Open", "editor-arrow-open"},    {2, "shot-head-Filled", "editor-arrow-filled"},
    {7, "shot-head-Taper", "editor-arrow-taper"},  {5, "shot-head-Diamond", "editor-arrow-diamond"},
    {6, "shot-head-Circle", "editor-arrow-circle"}};
inline constexpr Choice kPaths[] = {{0, "shot-path-Straight", "shot-line-straight"},
                                    {1, "shot-path-Curved", "shot-line-curved"}};
// Highlighter brushes; the Spotlight brush is not offered.
inline constexpr Choice kBrushes[] = {{1, "shot-hl-Marker", "shot-highlight-marker"},
                                      {2, "shot-hl-Chisel", "shot-highlight-chisel"},
                                      {3, "shot-hl-Soft", "shot-highlight-soft"},
                                      {0, "shot-hl-Rect", "shot-highlight-rect"}};
inline constexpr Choice kMosaics[] = {{0, "shot-mosaic-Classic", "shot-mosaic-classic"},
                                      {1, "shot-mosaic-Dots", "shot-mosaic-dots"},
                                      {2, "shot-mosaic-Stripes", "shot-mosaic-stripes"},
                                      {3, "shot-mosaic-Frost", "shot-mosaic-frost"},
                                      {4, "shot-mosaic-Brick", "shot-mosaic-brick"},
                                      {5, "shot-mosaic-Solid", "shot-mosaic-solid"},
                                      {6, "shot-mosaic-BlurSmooth", "shot-mosaic-blur-smooth"},
                                      {7, "shot-mosaic-BlurSecure", "shot-mosaic-blur-secure"}};
inline constexpr Choice kSteps[] = {{0, "shot-step-shape-Circle", "shot-step-shape-circle"},
                                    {1, "shot-step-shape-Square", "shot-step-shape-square"}};
inline constexpr Choice kThickness[] = {{14, "chip-shot-stroke-thin", "shot-stroke-thin"},
                                        {24, "chip-shot-stroke-medium", "shot-stroke-medium"},
                                        {40, "chip-shot-stroke-thick", "shot-stroke-thick"}};

// The index of `value` among the choices, or -1.
inline int index_of(const Choice* items, std::size_t count, int value) {
  for (std::size_t i = 0; i < count; ++i)
    if (items[i].value == value) return int(i);
  return -1;
}

}  // namespace vexil_ui::windows::screenshots::editor::props
