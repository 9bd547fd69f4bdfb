// The font menu's list and sizes, without Qt: which system families it offers and in what
// order, the text its button shows, and how tall the open menu is.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vexil_ui/windows/shot_annotate/props/ops.h"
#include "vexil_ui/windows/shot_annotate/state.h"

namespace vexil_ui::windows::shot_annotate::props {

// Drops blank names, names starting with '.', and "LastResort" (any case); sorts by the
// lower-case form (stable) and keeps the first of names equal ignoring ASCII case.
std::vector<std::string> font_menu_names(std::vector<std::string> families);
// Fills `names` from `query` while it is empty (once per editor).
void load_fonts(std::vector<std::string>& names,
                const std::function<std::vector<std::string>()>& query);
// Rows are 28 px; past six rows the menu stays 196 px tall and scrolls.
inline constexpr int kFontRowHeight = 28;
int font_menu_height(std::size_t entries);
// The family a font button shows: the family, or empty for the system font ("shot-font-system").
std::string current_font(const AnnotateState& state);
// The font menu's pick: the tool's font and, with one undo step, the selected text or step
// layer's; closes the menu.
Effect set_font(AnnotateState& state, const std::string& family);

}  // namespace vexil_ui::windows::shot_annotate::props
