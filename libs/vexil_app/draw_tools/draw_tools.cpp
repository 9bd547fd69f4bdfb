#include "vexil_app/draw_tools/draw_tools.h"

namespace vexil_app::draw_tools {

const ToolSpec& spec(Tool tool) {
  for (const ToolSpec& s : kTools)
    if (s.tool == tool) return s;
  return kTools[0];
}

const DrawTool* type_of(Tool tool) {
  const ToolSpec& s = spec(tool);
  return s.type != nullptr ? s.type() : nullptr;
}

std::optional<Tool> tool_for_key(std::string_view key) {
  if (key.size() != 1) return std::nullopt;
  char c = key[0];
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (const ToolSpec& s : kTools)
    if (s.letter != 0 && s.letter == c) return s.tool;
  return std::nullopt;
}

}  // namespace vexil_app::draw_tools
