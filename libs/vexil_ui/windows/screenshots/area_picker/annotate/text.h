// Typing a text box on the picker without Qt: the box opens where the text tool was pressed,
// characters replace the selection at the caret (200 at most, counted in characters), Backspace
// and the arrows edit and move, and the box becomes a text layer when typing ends. The layers do
// not change while typing: the box is drawn over them, so no edit raises the revision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vexil_ui/windows/screenshots/area_picker/annotate/annotation.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

inline constexpr std::size_t kMaxTextChars = 200;

// Ends any typing and opens an empty box at `at` (fractions of the selection).
void begin_text(PickerAnnotateState& a, vexil_app::overlay::OverlayPoint at);
// Reopens the committed text layer `index` for typing: the box takes its place, text, colour,
// size and boldness, with the caret after the last character. While it is typed the layer is
// left out of the drawing (the box shows it). False when `index` is no text layer.
bool edit_text_layer(PickerAnnotateState& a, std::size_t index);
// The top-most text layer whose box holds `at` (fractions of the selection).
std::optional<std::size_t> text_layer_at(const PickerAnnotateState& a,
                                         vexil_app::overlay::OverlayPoint at);
// Replaces the selected characters (or inserts at the caret) with `text`; what would pass 200
// characters is cut off. False without a box.
bool replace_edit_text(PickerAnnotateState& a, std::string_view text);
// Deletes the selection, else the character before the caret.
bool erase_before_caret(PickerAnnotateState& a);
// Moves the caret `step` characters, dropping the selection.
bool move_caret(PickerAnnotateState& a, int step);
// The backdrop of the box under text of colour `rgb` (0xRRGGBB): near black under light text
// (luminance 0.2126 R + 0.7152 G + 0.0722 B above 150), white under the rest.
uint32_t text_box_backdrop(uint32_t rgb);
// The caret as a byte offset into the text (for drawing it).
std::size_t caret_byte(const TextEdit& edit);

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
