// The tools of the area picker's annotation bar and the bar's popup menus. They sit here, below
// the windows, because the area recording's toolbar, which the picker hosts, shows the same tools
// and places its panel by the popup that is open.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vexil_ui::windows::picker_tools {

// In the bar's order; bar buttons and key actions carry them (PickerAction::arg).
enum class Tool : uint8_t {
  select = 0,
  arrow = 1,
  rectangle = 2,
  ellipse = 3,
  polygon = 4,
  highlighter = 5,
  highlight = 6,
  magnifier = 7,
  mosaic = 8,
  text = 9,
  step = 10,
  pen = 11,
};
inline constexpr std::array<Tool, 12> kTools = {Tool::select,    Tool::arrow,     Tool::rectangle,
                                                Tool::ellipse,   Tool::polygon,   Tool::highlighter,
                                                Tool::highlight, Tool::magnifier, Tool::mosaic,
                                                Tool::text,      Tool::step,      Tool::pen};

// A popup of the bar: the variants of Arrow, Rectangle, Ellipse or Mosaic, the colours, or the
// text style.
enum class BarMenu : uint8_t { arrow, rectangle, ellipse, mosaic, palette, text_style };

// The popup of a tool's variants; none for a tool without variants.
inline std::optional<BarMenu> variants_menu(Tool tool) {
  switch (tool) {
    case Tool::arrow:
      return BarMenu::arrow;
    case Tool::rectangle:
      return BarMenu::rectangle;
    case Tool::ellipse:
      return BarMenu::ellipse;
    case Tool::mosaic:
      return BarMenu::mosaic;
    default:
      return std::nullopt;
  }
}

}  // namespace vexil_ui::windows::picker_tools
