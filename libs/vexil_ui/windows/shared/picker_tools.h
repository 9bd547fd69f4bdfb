// The tools of the area picker's annotation bar and the bar's popup menus. They sit here, below
// the windows, because the area recording's toolbar, which the picker hosts, shows the same tools
// and places its panel by the popup that is open.
#pragma once

#include <cstdint>
#include <optional>

namespace vexil_ui::windows::picker_tools {

// The values are the tool bytes that bar buttons and key actions carry (PickerAction::arg).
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
inline constexpr uint8_t kToolCount = 12;

// The tool a packed action byte names; none for a byte past the last tool.
inline std::optional<Tool> tool_from_byte(uint8_t byte) {
  if (byte >= kToolCount) return std::nullopt;
  return Tool(byte);
}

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
