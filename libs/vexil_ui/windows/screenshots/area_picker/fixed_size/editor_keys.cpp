#include "vexil_ui/windows/screenshots/area_picker/fixed_size/editor_keys.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

bool handle_fixed_key(FixedEditor& editor, const std::string& key) {
  return fixed_size::handle_key(editor, key, false, false, false);
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
