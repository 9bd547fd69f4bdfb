// Typing a text box on the picker without Qt: the box opens where the text tool was pressed,
// characters replace the selection at the caret (200 at most, counted in characters), Backspace
// and the arrows edit and move, and the box becomes a text layer when typing ends. The layers do
// not change while typing: the box is drawn over them, so no edit raises the revision.
#pragma once

#include <cstddef>
#include <string_view>

#include "vexil_ui/windows/shot_area_picker/annotation.h"

namespace vexil_ui::windows::shot_area_picker {

inline constexpr std::size_t kMaxTextChars = 200;

// Ends any typing and opens an empty box at `at` (fractions of the selection).
void begin_text(PickerAnnotateState& a, vexil_app::overlay::OverlayPoint at);
// Replaces the selected characters (or inserts at the caret) with `text`; what would pass 200
// characters is cut off. False without a box.
bool replace_edit_text(PickerAnnotateState& a, std::string_view text);
// Deletes the selection, else the character before the caret.
bool erase_before_caret(PickerAnnotateState& a);
// Moves the caret `step` characters, dropping the selection.
bool move_caret(PickerAnnotateState& a, int step);
// The caret as a byte offset into the text (for drawing it).
std::size_t caret_byte(const TextEdit& edit);

}  // namespace vexil_ui::windows::shot_area_picker
