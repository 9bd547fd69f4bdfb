// The tools of the area picker's annotation bar, their icons and the bar's popup menus. They sit
// here, below the windows, because the area recording's toolbar, which the picker hosts, shows the
// same tools and places its panel by the popup that is open, and the editor's bar the same icons.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_icons/icons.h"

namespace vexil_ui::windows::picker_tools {

// Bar buttons and key actions carry the tools (PickerAction::arg); the table of tools is the
// editor's too.
using vexil_app::draw_tools::Tool;
// The picker's tools in its bar's order.
inline constexpr std::span<const Tool> kTools =
    vexil_app::draw_tools::bar_tools(vexil_app::draw_tools::Surface::picker);

// The icon of a tool's button on the editor's and the picker's bars.
inline vexil_icons::Icon tool_icon(Tool tool) {
  return vexil_icons::icon_named(vexil_app::draw_tools::spec(tool).icon)
      .value_or(vexil_icons::Icon::X);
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
