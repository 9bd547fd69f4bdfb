// The drawing tools of the editor and the area picker: one table of what each tool is called, how
// it looks on a bar, the letter that picks it, where its style is remembered, which bars offer it
// and the type that draws it (tool.h). The bars, the keys, the remembered styles and the drawing
// all read this table; a new tool is an enumerator, a row here and a folder beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vexil_app/draw_tools/arrow/arrow.h"
#include "vexil_app/draw_tools/blur/blur.h"
#include "vexil_app/draw_tools/highlighter/highlighter.h"
#include "vexil_app/draw_tools/magnifier/magnifier.h"
#include "vexil_app/draw_tools/mosaic/mosaic.h"
#include "vexil_app/draw_tools/pen/pen.h"
#include "vexil_app/draw_tools/shape/shape.h"
#include "vexil_app/draw_tools/spotlight/spotlight.h"
#include "vexil_app/draw_tools/step/step.h"
#include "vexil_app/draw_tools/tool.h"

namespace vexil_app::draw_tools {

// A bar that offers tools as buttons: the editor's tool bar or the area picker's annotation bar.
enum class Surface : uint8_t { editor, picker };

// The bars that offer a tool.
struct Bars {
  bool editor = false;
  bool picker = false;
  constexpr bool on(Surface surface) const { return surface == Surface::editor ? editor : picker; }
};

struct ToolSpec {
  Tool tool;
  std::string_view name;       // its part of the bars' object ids ("shot-tool-arrow")
  std::string_view label_key;  // the catalogue message of its button; empty when on no bar
  std::string_view icon;       // its button's icon in the icon catalogue ("arrow-up-right")
  char letter;                 // the key that picks it (lower case), 0 for none
  const char* memory_key;      // where its style is remembered, nullptr for none
  bool has_variants;           // the editor's bar shows a row of its variants
  Bars bars;                   // the bars that offer it
  // What draws its layers for both bars; nullptr while each bar still draws it its own way.
  const DrawTool* (*type)() = nullptr;
};

inline constexpr Bars kBothBars{true, true};

// Every tool once, in the bars' order.
inline constexpr ToolSpec kTools[] = {
    {Tool::select, "select", "shot-tool-select", "cursor", 'v', nullptr, false, kBothBars},
    {Tool::arrow, "arrow", "overlay-mode-arrow", "arrow-up-right", 'a', "arrow", true, kBothBars,
     &arrow::tool},
    {Tool::rectangle, "rectangle", "shot-tool-rectangle", "square", 'r', "shape", true, kBothBars,
     &shape::tool},
    {Tool::ellipse, "ellipse", "shot-tool-ellipse", "ellipse", 'e', "shape", true, kBothBars,
     &shape::tool},
    {Tool::polygon, "polygon", "shot-shape-polygon", "hexagon", 'p', "shape", true, kBothBars,
     &shape::tool},
    {Tool::highlighter, "highlighter", "overlay-mode-highlighter", "highlighter", 'h',
     "highlighter", false, kBothBars, &highlighter::tool},
    {Tool::spotlight, "spotlight", "overlay-mode-highlight", "flashlight", 'o', "spotlight", false,
     kBothBars, &spotlight::tool},
    {Tool::magnifier, "magnifier", "overlay-mode-magnifier", "magnifying-glass", 'm', "magnifier",
     false, kBothBars, &magnifier::tool},
    {Tool::mosaic, "mosaic", "overlay-mode-mosaic", "squares-four", 'g', "mosaic", true, kBothBars,
     &mosaic::tool},
    {Tool::text, "text", "overlay-mode-text", "text-t", 't', "text", false, kBothBars},
    {Tool::step, "step", "overlay-mode-step", "number-circle-one", 'b', "step", false, kBothBars,
     &step::tool},
    {Tool::pen, "pen", "shot-tool-pen", "pencil-simple", 'd', "pen", false, kBothBars, &pen::tool},
    {Tool::crop, "crop", "shot-tool-crop", "crop", 0, nullptr, false, Bars{true, false}},
    // On no bar: only a hand-over picks it.
    {Tool::blur, "blur", "", "", 0, "blur", false, Bars{}, &blur::tool},
};

namespace detail {

// The tools of one bar in table order, and how many there are.
struct BarList {
  std::array<Tool, std::size(kTools)> tools{};
  std::size_t size = 0;
};

constexpr BarList bar_list(Surface surface) {
  BarList out;
  for (const ToolSpec& s : kTools)
    if (s.bars.on(surface)) out.tools[out.size++] = s.tool;
  return out;
}

inline constexpr BarList kEditorBar = bar_list(Surface::editor);
inline constexpr BarList kPickerBar = bar_list(Surface::picker);

}  // namespace detail

const ToolSpec& spec(Tool tool);
// The tools a bar offers, in its order.
constexpr std::span<const Tool> bar_tools(Surface surface) {
  const detail::BarList& list =
      surface == Surface::editor ? detail::kEditorBar : detail::kPickerBar;
  return {list.tools.data(), list.size};
}
// The tool of a one-character key text in either case; none for every other text.
std::optional<Tool> tool_for_key(std::string_view key);
// What draws the tool's layers for both bars; nullptr for a tool each bar still draws itself.
const DrawTool* type_of(Tool tool);
// True for the tools that draw layers: all but Select and Crop.
inline bool draws_layers(Tool tool) { return tool != Tool::select && tool != Tool::crop; }

}  // namespace vexil_app::draw_tools
