// The font menu's list and sizes, without Qt: which system families it offers and in what
// order, the text its button shows, and how tall the open menu is.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::props {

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

// The open font menu's highlighted row over "System" + `font_names` (-1: none yet) and its
// type-ahead: the letters typed so far and when the last one came.
struct FontKeys {
  int index = -1;
  std::string typeahead;
  std::optional<std::chrono::steady_clock::time_point> at;
};
// A key while the font menu is open: "up"/"down" move the highlight, "enter"/"return" apply it
// and close the menu, "escape" closes it, a letter or digit searches by name (a pause over 0.8 s
// starts a new search; the same letter again steps to the next match). None for other keys.
std::optional<Effect> font_menu_key(AnnotateState& state, FontKeys& keys, std::string_view key,
                                    std::chrono::steady_clock::time_point now);
// Whether `font_menu_key` takes the key: the open menu keeps these from the editor's shortcuts.
bool font_menu_takes(std::string_view key);

}  // namespace vexil_ui::windows::screenshots::editor::props
