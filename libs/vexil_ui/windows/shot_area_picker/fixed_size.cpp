#include "vexil_ui/windows/shot_area_picker/fixed_size.h"

namespace vexil_ui::windows::shot_area_picker {

bool handle_fixed_key(FixedEditor& editor, const std::string& key) {
  if (key == "tab") {
    editor.active_field =
        editor.active_field >= kFieldName ? uint8_t(kFieldX) : uint8_t(editor.active_field + 1);
    editor.composing = false;
    return true;
  }
  if (editor.active_field == kNoField) return false;
  if (key == "backspace") {
    // The last character, whatever its length in bytes.
    while (!editor.edit_text.empty()) {
      const auto byte = static_cast<unsigned char>(editor.edit_text.back());
      editor.edit_text.pop_back();
      if ((byte & 0xC0) != 0x80) break;
    }
    return true;
  }
  // The caret stays at the end of the field: nothing lies after it.
  return key == "delete";
}

}  // namespace vexil_ui::windows::shot_area_picker
